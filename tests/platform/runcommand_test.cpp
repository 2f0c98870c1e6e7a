// A fetcher's run: what it prints and what it says kept apart, its status, its time limit (which
// stops what it started too) and the bound on its output.
#include "platform/runcommand.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/test_app.h"

namespace torvex {
namespace {

TEST(RunCommandTest, OutputAndMessagesApartWithTheStatus) {
  const CommandLimits limits;
  CommandRun run = RunCommand(
      {"sh", "-c", "printf 'P 2026-12-31 X 1\\n'; echo oops >&2; exit 3", "ignored"}, limits);
  ASSERT_TRUE(run.started) << run.why;
  EXPECT_EQ(run.output, "P 2026-12-31 X 1\n");
  EXPECT_EQ(run.messages, "oops\n");
  EXPECT_EQ(RunFailure(run, limits), "exited with status 3");
  // Its words are its arguments as they stand: no shell reads them.
  CommandRun words = RunCommand({"printf", "%s|", "a b", "$HOME", "*", "';"}, limits);
  EXPECT_EQ(words.output, "a b|$HOME|*|';|");
  EXPECT_EQ(RunFailure(words, limits), "");
  CommandRun input = RunCommand({"cat"}, limits);
  EXPECT_EQ(input.output, "");  // its input is empty, it never waits for one
  EXPECT_EQ(RunFailure(input, limits), "");
}

TEST(RunCommandTest, WhatCannotRunOrRunsTooLongOrPrintsTooMuch) {
  CommandRun missing = RunCommand({"no-such-fetcher-anywhere"}, {});
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(RunFailure(missing, {}), "could not be started: No such file or directory");

  testing::TempDir dir;
  const std::string marker = (dir.path() / "child-ran").string();
  const CommandLimits short_limit{.timeout_ms = 300};
  // The child it starts in the background outlives it unless the whole group is stopped.
  CommandRun slow =
      RunCommand({"sh", "-c", "(sleep 2; touch \"$0\") & sleep 30", marker}, short_limit);
  EXPECT_TRUE(slow.timed_out);
  EXPECT_EQ(RunFailure(slow, short_limit), "did not end within 0 s and was stopped");
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_FALSE(std::ifstream(marker).good()) << "what it started was stopped too";

  const CommandLimits small{.max_output = 1000};
  CommandRun flood = RunCommand({"yes", "P 2026-12-31 X 1"}, small);
  EXPECT_TRUE(flood.too_much);
  EXPECT_EQ(flood.output.size(), 1001u);
  EXPECT_EQ(RunFailure(flood, small), "printed more than 0 MiB and was stopped");

  CommandRun killed = RunCommand({"sh", "-c", "kill -9 $$"}, {});
  EXPECT_EQ(RunFailure(killed, {}), "was ended by signal 9");
}

// Whether a process is gone (or only waits to be reaped by whoever took it over).
bool Gone(pid_t pid) {
  for (int tries = 0; tries < 100; ++tries) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    if (close != std::string::npos && line.compare(close, 4, ") Z ") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(RunCommandTest, ARelativeCommandIsTheFoldersAndRunsInIt) {
  testing::TempDir folder, elsewhere;
  for (const auto& [dir, word] :
       {std::pair{folder.path(), "folders"}, {elsewhere.path(), "other"}}) {
    std::filesystem::create_directory(dir / "bin");
    std::ofstream(dir / "bin" / "f.sh") << "#!/bin/sh\necho " << word << " \"$(pwd)\" \"$1\"\n";
    std::filesystem::permissions(dir / "bin" / "f.sh", std::filesystem::perms::owner_all);
  }
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  CommandRun run = RunCommand({"./bin/f.sh", "x"}, {}, folder.path().string());
  std::filesystem::current_path(before);
  EXPECT_EQ(RunFailure(run, {}), "") << run.why;
  EXPECT_EQ(run.output, "folders " + std::filesystem::canonical(folder.path()).string() + " x\n");
}

// A signal that would end us while a command runs stops its whole group and comes back in the
// run; the handler goes with the run.
TEST(RunCommandTest, ASignalStopsTheCommandsGroupAndIsHandedBack) {
  testing::TempDir dir;
  const std::string pids = (dir.path() / "pids").string();
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    std::thread sender([&] {
      for (int i = 0; i < 200 && !std::ifstream(pids).good(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::kill(::getpid(), signal);
    });
    const auto started = std::chrono::steady_clock::now();
    CommandRun run = RunCommand(
        {"sh", "-c", "sleep 30 & echo $$ $! > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"; wait", pids}, {});
    sender.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(run.signal, signal);
    EXPECT_EQ(RunFailure(run, {}), signal == SIGINT ? "was stopped by the user (Ctrl-C)"
                                   : signal == SIGTERM
                                       ? "was stopped by SIGTERM"
                                       : "was stopped by SIGHUP (the terminal hung up)");
    pid_t shell = 0, sleeper = 0;
    std::ifstream(pids) >> shell >> sleeper;
    EXPECT_TRUE(Gone(shell));
    EXPECT_TRUE(Gone(sleeper)) << "what it started was stopped too";
    std::filesystem::remove(pids);
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
  }
}

}  // namespace
}  // namespace torvex
