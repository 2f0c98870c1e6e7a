// libFuzzer over the readers of trades: trades.csv's and an import's (`make fuzz`).
#include "exchange_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return torvex::fuzz::ReadTradesOne(data, size);
}
