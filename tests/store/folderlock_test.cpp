// Readers share the folder lock; a writer waits for readers, and for a torvex-data command that
// writes as long as it is told, but never for TORVEX on the screen.
#include "store/folderlock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "store/openrecord.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(FolderLockSharingTest, ReadersShareAndAWriterWaitsOnlyForThem) {
  testing::TempDir dir;
  FolderLock reader, other_reader;
  ASSERT_EQ(reader.AcquireShared(dir.path()), "");
  ASSERT_EQ(other_reader.AcquireShared(dir.path()), "");
  EXPECT_TRUE(reader.Shared());
  // The readers let go a moment later, one after the other; the writer gets the lock then.
  std::thread readers([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    reader.Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    other_reader.Release();
  });
  FolderLock writer;
  Clock::time_point start = Clock::now();
  EXPECT_EQ(writer.Acquire(dir.path()), "");
  const double waited = SecondsSince(start);
  readers.join();
  EXPECT_GE(waited, 0.25);
  EXPECT_FALSE(writer.Shared());
  EXPECT_FALSE(reader.Held());

  // Beside a writer, a second writer and a reader are refused, without waiting.
  FolderLock second, late_reader;
  start = Clock::now();
  EXPECT_EQ(second.Acquire(dir.path()), kFolderInUse);
  EXPECT_EQ(late_reader.AcquireShared(dir.path()), kFolderInUse);
  EXPECT_LT(SecondsSince(start), 1.0);
  EXPECT_FALSE(second.Held());
  writer.Release();
  EXPECT_EQ(second.Acquire(dir.path()), "");
}

TEST(FolderLockSharingTest, AReaderThatStaysIsWaitedForOnlyAFewSeconds) {
  testing::TempDir dir;
  FolderLock reader;
  ASSERT_EQ(reader.AcquireShared(dir.path()), "");
  FolderLock writer;
  Clock::time_point start = Clock::now();
  EXPECT_EQ(writer.Acquire(dir.path()), kFolderInUse);
  const double waited = SecondsSince(start);
  EXPECT_GE(waited, 2.5);
  EXPECT_LT(waited, 10.0);
}

// A command that saves is done in a moment: another writer waits for it (as long as lock wait
// says), and a reader is told which program is saving. TORVEX may hold the folder for hours:
// it is refused at once, as an unnamed holder (an older copy) is.
TEST(FolderLockSharingTest, AWriterWaitsForACommandThatSavesButNotForTheProgram) {
  testing::TempDir dir;
  int asked = 0;
  const auto wait = [&] {
    ++asked;
    return 5000;
  };
  FolderLock command;
  ASSERT_EQ(command.Acquire(dir.path(), LockHolder::kCommand), "");
  EXPECT_EQ(FolderLock::HolderOf(dir.path()), LockHolder::kCommand);
  EXPECT_EQ(SaveInProgress(dir.path()), kCommandSaveInProgress);
  std::thread done([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    command.Release();
  });
  FolderLock writer;
  EXPECT_EQ(writer.Acquire(dir.path(), LockHolder::kCommand, wait), "");
  done.join();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(FolderLock::HolderOf(dir.path()), LockHolder::kCommand);

  // A command that goes on longer than the wait: given up, naming it.
  FolderLock impatient;
  EXPECT_EQ(impatient.Acquire(dir.path(), LockHolder::kProgram, [] { return 100; }),
            std::string(kFolderInUseByCommand) +
                ", still at work after 0 s (a lock wait line in torvex.ini waits longer).");
  writer.Release();

  for (LockHolder holder : {LockHolder::kProgram, LockHolder::kNone}) {
    FolderLock program;
    ASSERT_EQ(program.Acquire(dir.path(), holder), "");
    EXPECT_EQ(SaveInProgress(dir.path()), kSaveInProgress);
    FolderLock other;
    asked = 0;
    EXPECT_EQ(other.Acquire(dir.path(), LockHolder::kCommand, wait), kFolderInUse);
    EXPECT_EQ(asked, 0) << "TORVEX was waited for";
  }
  EXPECT_EQ(FolderLock::HolderOf(dir.path()), LockHolder::kNone);
}

}  // namespace
}  // namespace torvex
