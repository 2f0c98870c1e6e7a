// The option parser of torvex-data, its help texts and the manual page made from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "commands/commands.h"
#include "core/version.h"
#include "support/run_binary.h"

namespace torvex {
namespace {

using cli::Args;
using cli::Parsed;

// A command with the shapes of options the real ones have, so that the cases read alone.
int Nothing(const Args&) { return 0; }
const cli::Command kSample = {"sample",
                              "[DIR]",
                              "a command for the tests",
                              "Does nothing.",
                              {{"--date", 'd', "DATE", "a date"},
                               {"--dry-run", 'n', nullptr, "a flag"},
                               {"--output", 'o', "FILE", "a file"},
                               {"--fund", 0, "NAME", "repeatable"},
                               {"--quotes", 'q', "FILE...", "takes the words after it"}},
                              "",
                              Nothing};

struct ParseCase {
  std::vector<std::string> words;
  Parsed outcome;
  std::vector<std::pair<std::string, std::string>> options;  // when it runs
  std::vector<std::string> positional;
  std::string problem;  // when it does not
};

TEST(OptionParserTest, CasesOfTheCommandLine) {
  const ParseCase cases[] = {
      {{}, Parsed::kRun, {}, {}, ""},
      {{"dir", "--date", "2026-11-30"}, Parsed::kRun, {{"--date", "2026-11-30"}}, {"dir"}, ""},
      {{"--date=11/30/26", "dir"}, Parsed::kRun, {{"--date", "11/30/26"}}, {"dir"}, ""},
      // Abbreviations while they stay unambiguous, and the short forms.
      {{"--da", "x", "--dr"}, Parsed::kRun, {{"--date", "x"}, {"--dry-run", ""}}, {}, ""},
      {{"-o", "-", "-n"}, Parsed::kRun, {{"--output", "-"}, {"--dry-run", ""}}, {}, ""},
      {{"-ofile", "-nd", "x"},
       Parsed::kRun,
       {{"--output", "file"}, {"--dry-run", ""}, {"--date", "x"}},
       {},
       ""},
      {{"--fund", "a", "--fund", "b"}, Parsed::kRun, {{"--fund", "a"}, {"--fund", "b"}}, {}, ""},
      // A list of files runs to the next option, or to a folder: the data folder.
      {{"-q", "a", "b", "-n", "dir"},
       Parsed::kRun,
       {{"--quotes", "a"}, {"--quotes", "b"}, {"--dry-run", ""}},
       {"dir"},
       ""},
      {{"--quotes", "a", "/", "b"}, Parsed::kBadUsage, {}, {}, "more than one folder given (/, b)"},
      {{"--quotes", "a", "b", "/"},
       Parsed::kRun,
       {{"--quotes", "a"}, {"--quotes", "b"}},
       {"/"},
       ""},
      // "--" ends the options: a folder may then start with a dash.
      {{"--dry-run", "--", "-x"}, Parsed::kRun, {{"--dry-run", ""}}, {"-x"}, ""},
      {{"--", "--date"}, Parsed::kRun, {}, {"--date"}, ""},
      {{"dir", "--help"}, Parsed::kHelp, {}, {}, ""},
      {{"-h"}, Parsed::kHelp, {}, {}, ""},
      {{"-x"}, Parsed::kBadUsage, {}, {}, "unknown option -x"},
      {{"--colour"}, Parsed::kBadUsage, {}, {}, "unknown option --colour"},
      {{"--colour=red"}, Parsed::kBadUsage, {}, {}, "unknown option --colour"},
      {{"--d", "x"}, Parsed::kBadUsage, {}, {}, "option --d is ambiguous (--date, --dry-run)"},
      {{"--date"}, Parsed::kBadUsage, {}, {}, "--date needs a value"},
      {{"-o"}, Parsed::kBadUsage, {}, {}, "--output needs a value"},
      {{"--dry-run=yes"}, Parsed::kBadUsage, {}, {}, "--dry-run takes no value"},
      {{"a", "b"}, Parsed::kBadUsage, {}, {}, "more than one folder given (a, b)"},
      // --help and --version anywhere, whatever else is wrong, --help first.
      {{"-x", "--help"}, Parsed::kHelp, {}, {}, ""},
      {{"--d", "x", "dir", "-h"}, Parsed::kHelp, {}, {}, ""},
      {{"a", "b", "--he"}, Parsed::kHelp, {}, {}, ""},
      {{"--version", "--colour", "--help"}, Parsed::kHelp, {}, {}, ""},
      {{"dir", "--vers"}, Parsed::kVersion, {}, {}, ""},
      {{"--date", "-V"}, Parsed::kRun, {{"--date", "-V"}}, {}, ""},  // a value, as getopt takes it
      {{"-V", "--date"}, Parsed::kVersion, {}, {}, ""},
      {{"--", "--help"}, Parsed::kRun, {}, {"--help"}, ""},
  };
  for (const ParseCase& c : cases) {
    std::string shown;
    for (const std::string& w : c.words) shown += w + " ";
    SCOPED_TRACE(shown);
    Args args;
    std::string problem;
    Parsed outcome = cli::ParseCommandLine(kSample, c.words, args, problem);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(problem, c.problem);
    if (c.outcome != Parsed::kRun) continue;
    EXPECT_EQ(args.options, c.options);
    EXPECT_EQ(args.positional, c.positional);
  }
}

// Every command's options reach the parser as described: each value option takes a value,
// each flag none, and the short forms do not clash within a command.
TEST(OptionParserTest, EveryCommandsTableIsConsistent) {
  for (const cli::Command& command : cli::Commands()) {
    SCOPED_TRACE(command.name);
    // The manual shows an example indented by 11 columns of 80.
    std::istringstream examples(command.examples);
    for (std::string line; std::getline(examples, line);) EXPECT_LE(line.size(), 69u) << line;
    std::string shorts = "hV";
    for (const cli::OptionSpec& o : command.options) {
      ASSERT_EQ(std::string(o.name).rfind("--", 0), 0u) << o.name;
      if (o.short_name != 0) {
        EXPECT_EQ(shorts.find(o.short_name), std::string::npos) << o.name;
        shorts += o.short_name;
      }
      Args args;
      std::string problem;
      std::vector<std::string> words = {o.name};
      // A value of the option's words or shape: its first word, a date, a number of months
      // or of a table that every such option takes, or any word.
      const std::string value =
          o.choices != nullptr ? std::string(o.choices).substr(0, std::string(o.choices).find('|'))
          : !o.check           ? "v"
          : o.check("2026-11-30") == "" ? "2026-11-30"
                                        : "1";
      if (o.value) words.push_back(value);
      ASSERT_EQ(cli::ParseCommandLine(command, words, args, problem), Parsed::kRun) << problem;
      EXPECT_EQ(args.Value(o.name, "none"), o.value ? value : "");
      // Each option is named in the command's help and in the synopsis of the manual.
      EXPECT_NE(cli::CommandHelp(command).find(o.name), std::string::npos) << o.name;
    }
  }
}

const std::filesystem::path kManPage =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "man" /
    "torvex-data.1";

// The manual's COMMANDS section is made from the same descriptions as --help: a page behind
// them fails here until `make man` writes it anew.
TEST(OptionParserTest, TheManualPageSaysWhatTheHelpSays) {
  std::ifstream in(kManPage, std::ios::binary);
  ASSERT_TRUE(in) << kManPage;
  const std::string page{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(cli::WithCommandsSection(page), page) << "run make man";
  for (const cli::Command& command : cli::Commands()) {
    EXPECT_NE(page.find(".SS " + std::string(command.name) + "\n"), std::string::npos);
  }
}

// As a user meets it: per-command help, a named unknown option, the version.
TEST(OptionParserTest, TheRealBinary) {
  testing::TempDir dir;
  struct Case {
    std::string args;
    int status;
    std::string out;  // the start of standard output
    std::string err;  // all of standard error
  } cases[] = {
      {"report --help", 0, "Usage: torvex-data report [DIR]", ""},
      {"help chart", 0, "Usage: torvex-data chart [DIR]", ""},
      {"--help export", 0, "Usage: torvex-data export [DIR]", ""},
      {"-V", 0, std::string("torvex-data ") + kVersionNumber + "\nCopyright (C) 2026", ""},
      {"--version", 0, std::string("torvex-data ") + kVersionNumber + "\nCopyright (C) 2026", ""},
      {"check -x", 2, "",
       "torvex-data: unknown option -x\n(torvex-data check --help shows the usage)\n"},
      {"-x", 2, "", "torvex-data: unknown option -x\n(torvex-data --help shows the usage)\n"},
      {"check nowhere", 1, "", "torvex-data: nowhere: No such file or directory\n"},
      // A file not found is named with the folder it was looked for in.
      {"report", 1, "",
       "torvex-data: fundnam.dta: File not found in " + dir.path().string() + "\n"},
      {"export " + testing::Quote(dir.path().string()), 1, "",
       "torvex-data: fundnam.dta: File not found in " + dir.path().string() + "\n"},
      {"report --table", 2, "",
       "torvex-data: --table needs a value\n(torvex-data report --help shows the usage)\n"},
      // --help wins over a mistake beside it, before or after; --version anywhere.
      {"report --colour --help", 0, "Usage: torvex-data report [DIR]", ""},
      {"report -h --table 9", 0, "Usage: torvex-data report [DIR]", ""},
      {"--colour --help", 0, "Usage: torvex-data COMMAND", ""},
      {"check . --vers", 0, std::string("torvex-data ") + kVersionNumber + "\n", ""},
      {"export -V --what x", 0, std::string("torvex-data ") + kVersionNumber + "\n", ""},
      // A beginning of one command or of several is answered with them.
      {"rep", 2, "",
       "torvex-data: unknown command \"rep\" (did you mean report?)\n(torvex-data --help shows "
       "the usage)\n"},
      {"re", 2, "",
       "torvex-data: unknown command \"re\" (did you mean report, restore or redo?)\n"
       "(torvex-data --help shows the usage)\n"},
      // The README's example of a shortened option, and why a shorter one is refused.
      {"import --prices p.csv --dr", 2, "",
       "torvex-data: option --dr is ambiguous (--dry-run, --drop-oldest)\n(torvex-data import "
       "--help shows the usage)\n"},
      {"import --prices p.csv --dry", 1, "", "torvex-data: p.csv: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    testing::Result r = testing::Data(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(r.err, c.err);
  }
  // A command's help is that command's only.
  testing::Result help = testing::Data(dir.path(), "check --help");
  EXPECT_EQ(help.out.find("import"), std::string::npos) << help.out;
}

// Every help and version text fits an 80-column terminal, and a usage error of either program
// is one line and where the help is.
TEST(OptionParserTest, HelpFitsIn80Columns) {
  testing::TempDir dir;
  std::vector<std::pair<std::string, testing::Result>> texts;
  for (const char* args : {"--help", "--version"}) {
    texts.emplace_back(std::string("torvex ") + args, testing::Torvex(dir.path(), args));
    texts.emplace_back(std::string("torvex-data ") + args, testing::Data(dir.path(), args));
  }
  for (const cli::Command& command : cli::Commands()) {
    const std::string args = std::string(command.name) + " --help";
    texts.emplace_back("torvex-data " + args, testing::Data(dir.path(), args));
  }
  for (const auto& [shown, r] : texts) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.out.empty());
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      size_t columns = 0;  // UTF-8: every byte but a continuation byte starts a character
      for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
      EXPECT_LE(columns, 80u) << line;
    }
  }
  for (const auto& r : {testing::Torvex(dir.path(), "--colour"),
                        testing::Torvex(dir.path(), "--verison"), testing::Data(dir.path(), "x")}) {
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_NE(r.err.find("--help shows the usage)\n"), std::string::npos) << r.err;
  }
  EXPECT_EQ(testing::Torvex(dir.path(), "--verison").err,
            "torvex: unknown option --verison (did you mean --version?)\n"
            "(torvex --help shows the usage)\n");
  // A usage line breaks between options, never inside one ("[--months" and "N]", or
  // "--date" and "DATE").
  for (const cli::Command& command : cli::Commands()) {
    const std::string help = cli::CommandHelp(command), synopsis = command.synopsis;
    std::istringstream lines(help.substr(0, help.find("\n\n")));
    for (std::string line; std::getline(lines, line);) {
      SCOPED_TRACE(line);
      EXPECT_EQ(std::count(line.begin(), line.end(), '['),
                std::count(line.begin(), line.end(), ']'));
      const std::string last = line.substr(line.rfind(' ') + 1) + " ";
      const size_t at = synopsis.find(last);
      EXPECT_FALSE(last.starts_with("--") && at != std::string::npos &&
                   std::isupper(static_cast<unsigned char>(synopsis[at + last.size()])));
    }
  }
  // help help describes help, and the overview lists it.
  testing::Result help = testing::Data(dir.path(), "help help");
  EXPECT_EQ(help.out.rfind("Usage: torvex-data help [COMMAND]\n", 0), 0u) << help.out;
  EXPECT_NE(testing::Data(dir.path(), "--help").out.find("\n  help "), std::string::npos);
}

}  // namespace
}  // namespace torvex
