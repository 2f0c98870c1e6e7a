// libFuzzer over the quote reader (`make fuzz`).
#include "exchange_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return torvex::fuzz::ReadQuotesOne(data, size);
}
