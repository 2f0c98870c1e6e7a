// The last word of a program on a failure that nothing below caught: one line on the standard
// error, "PROGRAM: what happened", never an abort. It is said from a catch block at the top of
// main, where memory may be exhausted, so it writes what it can without asking for more.
#pragma once

namespace torvex {

// Says what the exception being handled was, in one line: a memory limit by its name, a file
// system error as "PATH: reason", anything else by its own message. Call it only inside a
// catch block. Returns 1, the exit status of a failure.
int TellEscapedException(const char* program) noexcept;

// The same line for an exhausted memory: "out of memory (the limit of ... ulimit -v ...)".
// Writes into text (at most size bytes, ended by NUL) without allocating.
void OutOfMemoryText(char* text, unsigned long size) noexcept;

// Sets memory aside, first thing in main, so that running out of it still ends with the line:
// when an allocation fails, the reserve is given back and the failure thrown as bad_alloc, which
// then has the room to be thrown, caught and told. Should memory run out again on the way, or
// before main (memory is set aside from the program's first moment), the line is written at
// once and the program ends with status 1.
void KeepMemoryForTheLastWord(const char* program) noexcept;

}  // namespace torvex
