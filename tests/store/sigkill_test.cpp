// A real process killed with SIGKILL in the middle of real saves of several files, over and
// over: after the next start's recovery the folder holds one whole record, old or new.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>

#include "store/store.h"
#include "store/recovery.h"
#include "demodata.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using Folder = std::map<std::string, std::string>;

Folder Snapshot(const std::filesystem::path& dir) {
  Folder files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return files;
}

TEST(SigkillTest, AKilledSaveLeavesTheOldFilesOrTheNewNeverAMix) {
  testing::TempDir dir;
  // Two records that differ in each of the four files that erasing a fund writes.
  Store a;
  FillDemo(a);
  a.dir = dir.path();
  Store b = a;
  b.FundName(8) = {NameText::From(kVacantFundName), 0};
  b.Dividend(1, 1).fraction *= 2.0f;
  b.Price(1, 1) += 1.0f;
  b.PriceDate(1).date_text = DateText::From("11/29/26");
  const std::vector<DataFile> files = {DataFile::kFundNames, DataFile::kDividends,
                                       DataFile::kSharePrices, DataFile::kDates};
  SaveFileList(b, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                   DataFile::kDates, DataFile::kTables});
  const Folder folder_b = Snapshot(dir.path());
  SaveFileList(a, files);
  const Folder folder_a = Snapshot(dir.path());
  ASSERT_NE(folder_a, folder_b);

  std::mt19937 random(15);
  int kills = 0, completed = 0, undone = 0, between = 0, other = 0;
  for (int round = 0; round < 120; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves the other record, then back, for as long as it lives.
      try {
        for (int i = 0;; ++i) SaveFileList(i % 2 == 0 ? b : a, files);
      } catch (...) {
      }
      _exit(1);
    }
    usleep(std::uniform_int_distribution<useconds_t>(200, 30000)(random));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself";
    ++kills;
    bool mid_save = Snapshot(dir.path()).size() != 5;
    std::string done = RecoverFolder(dir.path());
    Folder after = Snapshot(dir.path());
    ASSERT_TRUE(after == folder_a || after == folder_b) << "round " << round << ": " << done;
    if (done.find("completed") != std::string::npos) {
      ++completed;
    } else if (!done.empty()) {
      ++undone;
    } else if (mid_save) {
      ++other;
    } else {
      ++between;
    }
  }
  std::printf(
      "[          ] %d kills: %d saves completed by recovery, %d undone, %d between "
      "saves\n",
      kills, completed, undone, between + other);
  // The kills must land inside saves, or the test proves nothing.
  EXPECT_GT(completed + undone, kills / 4);
}

}  // namespace
}  // namespace torvex
