// libFuzzer over the loader of the five data files and torvex.ini (`make fuzz`).
#include "loader_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return torvex::fuzz::LoadOne(data, size);
}
