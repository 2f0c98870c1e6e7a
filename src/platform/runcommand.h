// Runs a command that prints something for us (a price fetcher), without a shell: its words are
// handed to the program as they are, its standard input is empty, what it prints and what it
// says on its standard error are kept apart and bounded, and it has a time limit, after which
// it and everything it started are stopped. It runs in a process group of its own, so that a
// Ctrl-C at the terminal reaches only us: a signal that would end us while it runs (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT) stops its whole group first and is handed back in the run.
#pragma once

#include <string>
#include <vector>

namespace torvex {

struct CommandLimits {
  int timeout_ms = 60000;
  size_t max_output = 8u << 20;     // more stops the command
  size_t max_messages = 64u << 10;  // more is dropped, the command runs on
};

struct CommandRun {
  std::string output;    // its standard output
  std::string messages;  // its standard error
  int wait_status = 0;   // as waitpid gives it, once it has ended
  bool started = false;  // false: it could not be started, why says why
  bool timed_out = false;
  bool too_much = false;  // it printed more than max_output and was stopped
  int signal = 0;         // the signal that came to end us while it ran (it was stopped), or 0
  std::string why;
};

// Runs words[0] (looked up on the PATH when it holds no slash) with the words as its arguments,
// in folder when one is given: that is its working folder, and a command with a slash that is
// not absolute (./fetch.sh, bin/fetch) is found there.
CommandRun RunCommand(const std::vector<std::string>& words, const CommandLimits& limits,
                      const std::string& folder = "");

// Ends the program by the signal a run was stopped by, as it would have ended without our
// handler, so that the shell that started us sees the signal.
[[noreturn]] void EndBySignal(int signal);

// What became of a run, in words: "" when it ended with status 0, else "exited with status 2",
// "was ended by signal 9", "did not end within 60 s and was stopped", "printed more than 8 MiB
// and was stopped", "was stopped by the user (Ctrl-C)", "was stopped by SIGTERM", or why it did
// not start.
std::string RunFailure(const CommandRun& run, const CommandLimits& limits);

}  // namespace torvex
