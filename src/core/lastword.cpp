#include "core/lastword.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
char program_name[64] = "torvex";
// Once main runs, running out of memory is thrown and told at its top; before, while the
// programs' tables are built, nothing could catch it.
bool main_started = false;

void OutOfMemory() {
  if (main_started && reserve != nullptr) {
    std::free(reserve);
    reserve = nullptr;
    throw std::bad_alloc();
  }
  char text[200];
  OutOfMemoryText(text, sizeof text);
  SayLine(program_name, text);
  _exit(1);
}

// Before every other initialisation of the program (the commands' tables are built before
// main, and take memory): the reserve and the handler are in place from the first allocation.
// The C library hands the arguments to such a function; the program's name comes from them.
__attribute__((constructor(101))) void KeepMemoryFromTheStart(int argc, char** argv, char**) {
  if (argc > 0 && argv != nullptr && argv[0] != nullptr) {
    const char* name = std::strrchr(argv[0], '/');
    std::snprintf(program_name, sizeof program_name, "%s", name != nullptr ? name + 1 : argv[0]);
  }
  reserve = std::malloc(size_t{64} << 10);
  std::set_new_handler(OutOfMemory);
}

}  // namespace

void KeepMemoryForTheLastWord(const char* program) noexcept {
  std::snprintf(program_name, sizeof program_name, "%s", program);
  // Enough to throw, unwind, put the terminal back and write one line.
  if (reserve == nullptr) reserve = std::malloc(size_t{64} << 10);
  main_started = true;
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
