#include "core/lastword.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

namespace torvex {

namespace {

void SayLine(const char* program, const char* text) noexcept {
  std::fputs(program, stderr);
  std::fputs(": ", stderr);
  std::fputs(text, stderr);
  std::fputs("\n", stderr);
}

// The memory set aside for the last word, and whose word it is.
void* reserve = nullptr;
const char* reserve_program = "";

void OutOfMemory() {
  if (reserve != nullptr) {
    std::free(reserve);
    reserve = nullptr;
    throw std::bad_alloc();
  }
  char text[200];
  OutOfMemoryText(text, sizeof text);
  SayLine(reserve_program, text);
  _exit(1);
}

}  // namespace

void KeepMemoryForTheLastWord(const char* program) noexcept {
  reserve_program = program;
  // Enough to throw, unwind, put the terminal back and write one line.
  reserve = std::malloc(size_t{64} << 10);
  std::set_new_handler(OutOfMemory);
}

void OutOfMemoryText(char* text, unsigned long size) noexcept {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    std::snprintf(text, size,
                  "out of memory: the limit of %llu KiB of memory for this process (ulimit -v) "
                  "is reached; nothing more was done",
                  static_cast<unsigned long long>(limit.rlim_cur / 1024));
  } else {
    std::snprintf(text, size, "out of memory; nothing more was done");
  }
}

int TellEscapedException(const char* program) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    char text[200];
    OutOfMemoryText(text, sizeof text);
    SayLine(program, text);
  } catch (const std::filesystem::filesystem_error& e) {
    // "filesystem error: status: Permission denied [d/x]" says it in the library's words.
    try {
      const std::string line = e.path1().string() + ": " + e.code().message();
      SayLine(program, line.c_str());
    } catch (...) {
      SayLine(program, e.what());
    }
  } catch (const std::exception& e) {
    SayLine(program, e.what());
  } catch (...) {
    SayLine(program, "an unknown failure; nothing more was done");
  }
  return 1;
}

}  // namespace torvex
