// The bash completions: made from the commands' descriptions, committed up to date, and
// completing what a user types in a real bash.
#include "commands/completion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "commands/commands.h"
#include "support/run_binary.h"

namespace torvex {
namespace {

using testing::Quote;
using testing::ReadFile;

const std::filesystem::path kCompletions =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "completions";

// A new command or option in the descriptions fails here until `make man` writes the files.
TEST(CompletionTest, TheCommittedFilesAreUpToDate) {
  EXPECT_EQ(ReadFile(kCompletions / "torvex-data"), cli::DataCompletion()) << "run make man";
  EXPECT_EQ(ReadFile(kCompletions / "torvex"), cli::TorvexCompletion()) << "run make man";
}

// The words bash offers for a command line, as bash splits it (the last word is the one being
// completed), sorted; the completion file is loaded into a fresh bash, in dir.
std::vector<std::string> Offered(const std::filesystem::path& dir,
                                 const std::vector<std::string>& words,
                                 const std::string& shopt = "") {
  std::string array;
  for (const std::string& w : words) array += Quote(w) + " ";
  const std::string function = words[0] == "torvex" ? "_torvex" : "_torvex_data";
  const std::string script = shopt + "\nsource " + Quote((kCompletions / words[0]).string()) +
                             "\nCOMP_WORDS=(" + array +
                             ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\n" + function +
                             "\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
  testing::TempDir scripts;  // apart, so that it is not among the files offered
  testing::WriteFile(scripts.path() / "script.sh", script);
  testing::Result r = testing::Shell(
      dir, "bash --norc --noprofile " + Quote((scripts.path() / "script.sh").string()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> offered;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) offered.push_back(line);
  }
  std::sort(offered.begin(), offered.end());
  return offered;
}

class CompletionInAFolder : public ::testing::Test {
 protected:
  CompletionInAFolder() {
    for (const char* folder : {"funds", "my funds", "-odd"}) {
      std::filesystem::create_directory(dir.path() / folder);
    }
    testing::WriteFile(dir.path() / "prices.csv", "date\n");
    testing::WriteFile(dir.path() / "notes.txt", "");
  }
  testing::TempDir dir;
};

using Words = std::vector<std::string>;

TEST_F(CompletionInAFolder, CommandsOptionsValuesFilesAndFolders) {
  const struct {
    Words line;
    Words offered;
  } cases[] = {
      {{"torvex-data", "ex"}, {"export"}},
      {{"torvex-data", "-"}, {"--help", "--version"}},
      {{"torvex-data", "help", "r"}, {"redo", "report", "restore"}},
      {{"torvex-data", "export", "--fo"}, {"--format"}},
      {{"torvex-data", "export", "--format", ""}, {"beancount", "csv", "ledger"}},
      {{"torvex-data", "export", "-f", "b"}, {"beancount"}},
      {{"torvex-data", "export", "--format", "="}, {"beancount", "csv", "ledger"}},
      {{"torvex-data", "export", "--what", "=", "d"}, {"dividends"}},
      {{"torvex-data", "report", "--kind", "a"}, {"annual"}},
      {{"torvex-data", "report", "-k", "p"}, {"percent"}},
      {{"torvex-data", "chart", "--format", ""}, {"svg", "text"}},
      {{"torvex-data", "import", "--prices", "p"}, {"prices.csv"}},
      {{"torvex-data", "import", "--prices", ""},
       {"-odd", "funds", "my funds", "notes.txt", "prices.csv"}},
      {{"torvex-data", "report", "-o", "n"}, {"notes.txt"}},
      // An option that takes several files takes them up to the next option.
      {{"torvex-data", "update", "--quotes", "a.csv", "n"}, {"notes.txt"}},
      {{"torvex-data", "import", "-q", "a.csv", "b.csv", "p"}, {"prices.csv"}},
      {{"torvex-data", "update", "--quotes", "a.csv", "--dry-run", "m"}, {"my funds"}},
      {{"torvex-data", "check", ""}, {"-odd", "funds", "my funds"}},
      {{"torvex-data", "check", "m"}, {"my funds"}},
      {{"torvex-data", "check", "-"}, {"--help", "--list", "--version"}},
      {{"torvex-data", "check", "--", "-"}, {"-odd"}},
      {{"torvex-data", "report", "--date", ""}, {}},
      {{"torvex-data", "export", "--currency", ""}, {}},
      {{"torvex", ""}, {"--help", "--version"}},
      {{"torvex", "--v"}, {"--version"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& w : c.line) shown += w + " ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(Offered(dir.path(), c.line), c.offered);
  }
}

// restore completes the names of the backups of the folder typed before, or of TORVEX_DIR's
// folder (else the current one) beside the folders: today's numbered names and the earlier
// ones, never a backup being written or a file, and nothing on the terminal whatever the shell's
// options for patterns.
TEST_F(CompletionInAFolder, RestoreCompletesTheNamesOfTheBackups) {
  for (const char* name :
       {"0042_2026-12-24_001512", "0043_2026-12-25_093000", "0100_2026-12-26_120000",
        "2026-12-20_001512", "2026-12-20_001512-2", ".0101_2026-12-26_130000.new",
        ".0041_2026-12-23_000000.old", "notes", "0044_2026-12-25"}) {
    std::filesystem::create_directories(dir.path() / "funds" / "backups" / name);
  }
  testing::WriteFile(dir.path() / "funds" / "backups" / "0045_2026-12-27_000000", "a file");
  std::filesystem::create_directories(dir.path() / "backups" / "0001_2026-01-01_000000");
  const Words all = {"0042_2026-12-24_001512", "0043_2026-12-25_093000", "0100_2026-12-26_120000",
                     "2026-12-20_001512", "2026-12-20_001512-2"};
  const struct {
    Words line;
    Words offered;
  } cases[] = {
      {{"torvex-data", "restore", "funds", ""}, all},
      {{"torvex-data", "restore", "funds", "004"},
       {"0042_2026-12-24_001512", "0043_2026-12-25_093000"}},
      {{"torvex-data", "restore", "funds", "2026-12-20"},
       {"2026-12-20_001512", "2026-12-20_001512-2"}},
      {{"torvex-data", "restore", "--dry-run", "funds", "0100"}, {"0100_2026-12-26_120000"}},
      {{"torvex-data", "restore", "f"}, {"funds"}},
      {{"torvex-data", "restore", ""},
       {"-odd", "0001_2026-01-01_000000", "backups", "funds", "my funds"}},
      {{"torvex-data", "restore", "funds", "0042_2026-12-24_001512", ""}, {}},
      {{"torvex-data", "restore", "nowhere", ""}, {}},
      {{"torvex-data", "restore", "my funds", ""}, {}},
  };
  for (const char* shopt : {"", "shopt -s failglob", "shopt -s nullglob", "shopt -s extglob"}) {
    for (const auto& c : cases) {
      std::string shown = std::string(shopt) + ": ";
      for (const std::string& w : c.line) shown += w + " ";
      SCOPED_TRACE(shown);
      EXPECT_EQ(Offered(dir.path(), c.line, shopt), c.offered);  // and nothing on stderr
    }
  }
  // TORVEX_DIR's backups when no folder is typed.
  setenv("TORVEX_DIR", (dir.path() / "funds").c_str(), 1);
  EXPECT_EQ(Offered(dir.path(), {"torvex-data", "restore", "0"}),
            (Words{"0042_2026-12-24_001512", "0043_2026-12-25_093000", "0100_2026-12-26_120000"}));
  unsetenv("TORVEX_DIR");
}

// Whatever the descriptions hold is completed: every command's options, and the words of
// every option that takes a few.
TEST_F(CompletionInAFolder, EveryCommandAndOptionOfTheDescriptions) {
  Words commands;
  for (const cli::Command& command : cli::Commands()) commands.push_back(command.name);
  std::sort(commands.begin(), commands.end());
  EXPECT_TRUE(std::binary_search(commands.begin(), commands.end(), "help"));
  EXPECT_EQ(Offered(dir.path(), {"torvex-data", ""}), commands);
  for (const cli::Command& command : cli::Commands()) {
    SCOPED_TRACE(command.name);
    EXPECT_EQ(Offered(dir.path(), {"torvex-data", command.name}), Words{command.name});
    Words options = {"--help", "--version"};
    for (const cli::OptionSpec& o : command.options) {
      options.push_back(o.name);
      // These take one of a few words everywhere; the completion offers them.
      for (const char* named : {"--what", "--format", "--kind"}) {
        if (std::string(o.name) == named) {
          EXPECT_NE(o.choices, nullptr) << o.name;
        }
      }
      if (o.choices == nullptr) continue;
      Words choices;
      std::istringstream in(o.choices);
      for (std::string w; std::getline(in, w, '|');) {
        choices.push_back(w);
        // The help tells what each word means.
        EXPECT_NE(std::string(o.help).find(w), std::string::npos) << o.name << " " << w;
      }
      std::sort(choices.begin(), choices.end());
      EXPECT_EQ(Offered(dir.path(), {"torvex-data", command.name, o.name, ""}), choices);
    }
    std::sort(options.begin(), options.end());
    EXPECT_EQ(Offered(dir.path(), {"torvex-data", command.name, "--"}), options);
  }
}

// Loaded as bash-completion loads it, the file registers both programs.
TEST(CompletionTest, TheFilesRegisterTheirPrograms) {
  const struct {
    std::string program, function;
  } cases[] = {{"torvex-data", "_torvex_data"}, {"torvex", "_torvex"}};
  for (const auto& c : cases) {
    testing::Result r =
        testing::Shell(kCompletions, "bash --norc --noprofile -c 'source ./" + c.program +
                                         " && complete -p " + c.program + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "complete -F " + c.function + " " + c.program + "\n");
  }
}

}  // namespace
}  // namespace torvex
