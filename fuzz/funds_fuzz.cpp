// libFuzzer over the funds CSV import (`make fuzz`).
#include "exchange_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return torvex::fuzz::ImportFundsOne(data, size);
}
