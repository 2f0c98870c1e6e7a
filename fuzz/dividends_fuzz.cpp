// libFuzzer over the dividends CSV import (`make fuzz`).
#include "exchange_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return torvex::fuzz::ImportDividendsOne(data, size);
}
