#include "platform/printer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>

#include "store/ownfiles.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::ReadFile;

// What a folder holds: each entry with its contents, a folder or a link as such.
std::map<std::string, std::string> Listing(const std::filesystem::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string& seen = entries[entry.path().filename().string()];
    if (entry.is_symlink()) {
      seen = "link to " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      seen = ReadFile(entry.path());
    } else {
      seen = "not a file";
    }
  }
  return entries;
}

std::string PrintIn(const std::filesystem::path& dir, const std::string& setting,
                    const std::vector<std::string>& lines = {"a table"},
                    const PrintWatch& watch = nullptr) {
  SettingsPrinter printer(
      dir, setting, [dir](const std::filesystem::path& path) { return OwnFileAt(dir, path); });
  return printer.Print(lines, watch);
}

TEST(PrinterTest, AppendsEachPrintOutAsOneBlockWithoutAFormFeed) {
  testing::TempDir dir;
  EXPECT_EQ(PrintIn(dir.path(), "printout.txt", {"one", " "}), "");
  EXPECT_EQ(ReadFile(dir.path() / "printout.txt"), "one\n \n");
  EXPECT_EQ(PrintIn(dir.path(), "printout.txt", {"two \xC4"}), "");
  EXPECT_EQ(ReadFile(dir.path() / "printout.txt"), "one\n \ntwo \xE2\x94\x80\n");
}

TEST(PrinterTest, SendsTheLinesToACommandWithoutAShell) {
  testing::TempDir dir;
  std::filesystem::path out = dir.path() / "copy;not-a-shell.txt";
  EXPECT_EQ(PrintIn(dir.path(), "|tee " + out.string(), {"line 1", "line 2"}), "");
  EXPECT_EQ(ReadFile(out), "line 1\nline 2\n");
}

// The words of a printer pipe are split as the fetch line's are: a quoted word holds blanks.
// A pipe whose settings file someone else could have written runs nothing at all.
TEST(PrinterTest, APipesQuotedWordsStayWholeAndARefusedPipeRunsNothing) {
  testing::TempDir dir;
  const std::filesystem::path out = dir.path() / "Office One.txt";
  EXPECT_EQ(PrintIn(dir.path(), "|tee '" + out.string() + "'", {"line 1"}), "");
  EXPECT_EQ(ReadFile(out), "line 1\n");
  EXPECT_EQ(PrintIn(dir.path(), "|tee \"" + out.string(), {"x"}),
            "the printer command: a quote (\") is never closed");
  SettingsPrinter refused(dir.path(), "|tee '" + out.string() + "'", nullptr, "not yours");
  EXPECT_EQ(refused.Print({"line 2"}, nullptr), "not yours");
  EXPECT_EQ(ReadFile(out), "line 1\n");
  // A print file is never writable by others, whatever the umask.
  const mode_t mask = ::umask(0);
  EXPECT_EQ(PrintIn(dir.path(), "printout.txt"), "");
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "printout.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
}

TEST(PrinterTest, FailuresSayWhy) {
  testing::TempDir dir;
  EXPECT_EQ(PrintIn(dir.path(), "|false"), "false exited with status 1");
  std::string missing = PrintIn(dir.path(), "|no-such-printer-command");
  EXPECT_EQ(missing.rfind("no-such-printer-command: ", 0), 0u) << missing;
  std::string said = PrintIn(dir.path(), "|ls /no/such/folder");
  EXPECT_NE(said.find("ls exited with status"), std::string::npos) << said;
  EXPECT_NE(said.find("No such file"), std::string::npos) << said;  // the command's own words
  std::filesystem::create_directory(dir.path() / "a-folder");
  EXPECT_EQ(PrintIn(dir.path(), "a-folder"),
            "a-folder is a folder; print-outs go only to a regular file");
}

// The folder's own files, named as the print file by bare name, by full path, by a path that
// wanders and through links: each refused before anything is created or written.
TEST(PrinterTest, NeverWritesOrCreatesOneOfTheFoldersOwnFiles) {
  testing::TempDir dir, elsewhere;
  const std::filesystem::path d = dir.path();
  std::ofstream(d / "fundnam.dta") << "record";
  std::ofstream(d / "torvex.ini") << "title = Mine\n";
  std::filesystem::create_directory(d / "backups");
  std::filesystem::create_symlink(d / ".torvex-commit", elsewhere.path() / "to-commit");
  std::filesystem::create_symlink(d / "fundnam.dta", elsewhere.path() / "to-names");
  std::filesystem::create_hard_link(d / "fundnam.dta", elsewhere.path() / "names-again");
  std::filesystem::create_symlink("fundnam.dta", d / "printout.txt");
  const std::string folder_name = d.filename().string();
  struct Case {
    std::string setting, own;
  };
  const Case cases[] = {
      {".torvex-commit", ".torvex-commit"},
      {(d / ".torvex-commit").string(), ".torvex-commit"},
      {(elsewhere.path() / "to-commit").string(), ".torvex-commit"},
      {".div.dta.new", ".div.dta.new"},
      {(d / ".shrprc.dta.new").string(), ".shrprc.dta.new"},
      {".shrdts.dta.old", ".shrdts.dta.old"},
      {"torvex.ini", "torvex.ini"},
      {"../" + folder_name + "/./torvex.ini", "torvex.ini"},
      {"fundnam.dta", "fundnam.dta"},
      {(elsewhere.path() / "to-names").string(), "fundnam.dta"},
      {(elsewhere.path() / "names-again").string(), "fundnam.dta"},
      {"printout.txt", "fundnam.dta"},
      {"backups/printout.txt", "backups/"},
  };
  const auto before = Listing(d);
  const auto before_elsewhere = Listing(elsewhere.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    std::string why = PrintIn(d, c.setting);
    EXPECT_NE(why.find(c.own), std::string::npos) << why;
    EXPECT_NE(why.find("TORVEX's own"), std::string::npos) << why;
    EXPECT_EQ(Listing(d), before);
    EXPECT_EQ(Listing(elsewhere.path()), before_elsewhere);
    EXPECT_TRUE(std::filesystem::is_empty(d / "backups"));
  }
}

// Only a regular file takes print-outs: a link is never followed (wherever it points), and a
// FIFO or a device never holds the program up.
TEST(PrinterTest, RefusesLinksFifosAndDevicesWithoutWaiting) {
  testing::TempDir dir, elsewhere;
  const std::filesystem::path d = dir.path();
  std::ofstream(elsewhere.path() / "target.txt") << "theirs";
  std::filesystem::create_symlink(elsewhere.path() / "target.txt", d / "printout.txt");
  std::filesystem::create_symlink(elsewhere.path() / "absent.txt", d / "dangling.txt");
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string setting, why;
  };
  const Case cases[] = {
      {"printout.txt", "printout.txt is a symbolic link; print-outs go only to a regular file"},
      {"dangling.txt", "dangling.txt is a symbolic link; print-outs go only to a regular file"},
      {"fifo", "fifo is a FIFO that nothing reads; print-outs go only to a regular file"},
      {"/dev/null", "null is a device; print-outs go only to a regular file"},
  };
  const auto before = Listing(elsewhere.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(PrintIn(d, c.setting), c.why);
  }
  EXPECT_EQ(Listing(elsewhere.path()), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d), {}), 3);
  // A FIFO that something reads is still no file.
  FILE* reader =
      ::popen(("cat " + testing::Quote((d / "fifo").string()) + " >/dev/null").c_str(), "r");
  ASSERT_NE(reader, nullptr);
  std::string why;
  for (int tries = 0; tries < 200; ++tries) {
    why = PrintIn(d, "fifo");
    if (why.find("nothing reads") == std::string::npos) break;
    ::usleep(10000);
  }
  EXPECT_EQ(why, "fifo is a FIFO; print-outs go only to a regular file");
  ::pclose(reader);
}

// A print-out that cannot be written whole (here a file size limit) leaves the file as it was,
// or no file when it made it.
TEST(PrinterTest, AFailedWriteLeavesNothingOfThePrintOut) {
  testing::TempDir dir;
  const std::filesystem::path old_file = dir.path() / "old.txt", new_file = dir.path() / "new.txt";
  std::ofstream(old_file) << "old\n";
  for (const std::filesystem::path& file : {old_file, new_file}) {
    SCOPED_TRACE(file.filename().string());
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Beyond the limit the write fails with EFBIG, instead of the signal ending the process.
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{10, 10};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      std::string why = AppendToPrintFile(file, std::string(100, 'x') + "\n");
      ::_exit(why == file.filename().string() + ": File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(ReadFile(old_file), "old\n");
  EXPECT_FALSE(std::filesystem::exists(new_file));
}

// A script that notes its process number and then sleeps, SIGTERM ignored or not.
std::filesystem::path SleeperScript(const std::filesystem::path& dir, bool ignore_term) {
  std::filesystem::path script = dir / (ignore_term ? "stubborn" : "sleeper");
  std::ofstream(script) << "#!/bin/sh\n"
                        << (ignore_term ? "trap '' TERM\n" : "") << "echo $$ > \"$1.tmp\"\n"
                        << "mv \"$1.tmp\" \"$1\"\nexec sleep 60\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

pid_t PidIn(const std::filesystem::path& file) {
  std::ifstream in(file);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

// A printer command that never ends: the watch abandons it (or throws on its way to ending
// the program), and the command is gone afterwards, SIGTERM ignored or not.
TEST(PrinterTest, ACommandThatNeverEndsIsStoppedWhenThePrintIsAbandoned) {
  testing::TempDir dir;
  for (bool ignore_term : {false, true}) {
    for (bool throws : {false, true}) {
      SCOPED_TRACE(std::string(ignore_term ? "SIGTERM ignored" : "plain") +
                   (throws ? ", the watch throws" : ", the watch abandons"));
      std::filesystem::path pid_file = dir.path() / "pid";
      std::filesystem::remove(pid_file);
      std::string command =
          "|" + SleeperScript(dir.path(), ignore_term).string() + " " + pid_file.string();
      int asked = 0;
      auto watch = [&] {
        ++asked;
        if (!std::filesystem::exists(pid_file)) return false;
        if (throws) throw std::runtime_error("ended by SIGTERM");
        return true;
      };
      auto start = std::chrono::steady_clock::now();
      if (throws) {
        EXPECT_THROW(PrintIn(dir.path(), command, {"x"}, watch), std::runtime_error);
      } else {
        EXPECT_EQ(PrintIn(dir.path(), command, {"x"}, watch), kPrintAbandoned);
      }
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
      EXPECT_GT(asked, 0);
      pid_t pid = PidIn(pid_file);
      ASSERT_GT(pid, 0);
      EXPECT_EQ(::kill(pid, 0), -1) << "the command " << pid << " still runs";
      EXPECT_EQ(errno, ESRCH);
    }
  }
}

}  // namespace
}  // namespace torvex
