// A fetcher's run: what it prints and what it says kept apart, its status, its time limit (which
// stops what it started too) and the bound on its output.
#include "platform/runcommand.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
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

}  // namespace
}  // namespace torvex
