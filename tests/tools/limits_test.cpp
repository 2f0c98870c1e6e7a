// The real binaries under a file size limit, and beside one another: reading commands in a
// loop never make a start or an import fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "store/folderlock.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::Data;
using testing::Quote;
using testing::ReadFile;
using testing::Result;
using testing::Snapshot;
using testing::TempDir;
using testing::WriteFile;

// A shell command line in dir, run with the file size limit given (bytes).
Result WithFileLimit(const std::filesystem::path& dir, rlim_t limit, const std::string& line) {
  TempDir capture;
  const std::string out = (capture.path() / "out").string();
  const std::string err = (capture.path() / "err").string();
  const std::string command = "cd " + Quote(dir.string()) + " && " + line + " </dev/null >" +
                              Quote(out) + " 2>" + Quote(err);
  pid_t child = fork();
  if (child == 0) {
    struct rlimit size = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(120);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(121);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Killed by a signal shows as the shell reports it: 128 and the signal's number.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(out),
          ReadFile(err)};
}

// The data files are far larger than this; a message is not.
constexpr rlim_t kSmallLimit = 4096;

TEST(FileSizeLimitTest, AWritePastTheLimitFailsWithItsMessageAndLeavesNothing) {
  TempDir dir;
  Result init = WithFileLimit(dir.path(), kSmallLimit, Quote(TORVEX_DATA_BIN) + " init --demo new");
  EXPECT_EQ(init.status, 1) << init.err;
  EXPECT_EQ(init.err, "torvex-data: div.dta: File too large; init created nothing\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "new"));

  ASSERT_EQ(Data(dir.path(), "init --demo .").status, 0);
  WriteFile(dir.path() / "prices.csv", "date,Demo Growth Fund\n2026-12-31,52\n");
  const std::string import_line =
      Quote(TORVEX_DATA_BIN) + " import --drop-oldest --prices prices.csv";
  // The backup taken before the change meets the limit first: the change is not saved.
  std::map<std::string, std::string> files;
  for (const DataFileSpec& spec : kDataFiles) files[spec.name] = ReadFile(dir.path() / spec.name);
  Result unsaved = WithFileLimit(dir.path(), kSmallLimit, import_line);
  EXPECT_EQ(unsaved.status, 1) << unsaved.err;
  EXPECT_NE(unsaved.err.find(": File too large. No backup of the record could be made before the "
                             "change, so the change was not saved"),
            std::string::npos)
      << unsaved.err;
  for (const auto& [name, bytes] : files) EXPECT_EQ(ReadFile(dir.path() / name), bytes) << name;
  std::filesystem::remove_all(dir.path() / "backups");

  // Without backups the save itself meets it.
  WriteFile(dir.path() / "torvex.ini", ReadFile(dir.path() / "torvex.ini") + "backups = 0\n");
  const auto before = Snapshot(dir.path());
  Result import = WithFileLimit(dir.path(), kSmallLimit, import_line);
  EXPECT_EQ(import.status, 1) << import.err;
  EXPECT_EQ(import.err,
            "torvex-data: shrprc.dta: File too large. The change was not made: the record on "
            "disk is the one from before the change.\n");
  EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST(ReadersBesideWritersTest, ReadingInALoopNeverMakesAStartOrAnImportFail) {
  TempDir dir;
  ASSERT_EQ(Data(dir.path(), "init --demo .").status, 0);
  const std::filesystem::path stop = dir.path() / "stop";
  const std::filesystem::path runs = dir.path() / "runs";
  // One reading command after another until told to stop; each run leaves a line, and a
  // failure its message.
  const std::string data = Quote(TORVEX_DATA_BIN);
  const std::string loop =
      "while [ ! -e stop ]; do for c in check 'export --what funds' 'report --table 1 --date "
      "11/30/26'; do if " +
      data +
      " $c >/dev/null 2>err; then echo ok >>runs; else "
      "cat err >>runs; fi; done; done";
  pid_t readers = fork();
  if (readers == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    execl("/bin/sh", "sh", "-c", loop.c_str(), static_cast<char*>(nullptr));
    _exit(121);
  }
  std::vector<std::string> refused;
  for (int round = 0; round < 20; ++round) {
    WriteFile(dir.path() / "prices.csv",
              "date,Demo Growth Fund\n2026-11-30," + std::to_string(50 + round % 2) + "\n");
    Result import = Data(dir.path(), "import --prices prices.csv");
    if (import.status != 0) refused.push_back("import: " + import.err);
    // Without a terminal, the program ends once it has taken the folder and loaded the files.
    Result start = testing::Torvex(dir.path());
    if (start.err.find("must be a terminal") == std::string::npos) {
      refused.push_back("start: " + start.err);
    }
  }
  WriteFile(stop, "");
  int status = 0;
  waitpid(readers, &status, 0);
  EXPECT_EQ(refused, std::vector<std::string>{});
  // The readers ran all along; beside an import that saves while they read, a reader may be
  // told to try again, and nothing else.
  const std::string said = ReadFile(runs);
  size_t ok = 0, retry = 0, lines = 0;
  for (size_t at = 0; at < said.size(); at = said.find('\n', at) + 1, ++lines) {
    const std::string line = said.substr(at, said.find('\n', at) - at);
    ok += line == "ok";
    retry += line.find("a save is in progress") != std::string::npos;
  }
  EXPECT_EQ(ok + retry, lines) << said;
  EXPECT_GT(ok, 20u);
}

}  // namespace
}  // namespace torvex
