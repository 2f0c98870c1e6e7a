// Readers share the folder lock; a writer waits for readers, never for another writer.
#include "store/folderlock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

}  // namespace
}  // namespace torvex
