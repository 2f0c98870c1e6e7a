#include "store/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/cp437.h"
#include "store/folderlock.h"
#include "store/store.h"
#include "support/test_app.h"

namespace torvex {
namespace {

TEST(SettingsTest, TitleAndPrinter) {
  Settings s = ParseSettings("# comment\n\ntitle =   Smith funds   \nprinter = |lp -d x\n");
  EXPECT_EQ(s.title, "Smith funds");
  EXPECT_EQ(s.printer, "|lp -d x");
  EXPECT_EQ(ParseSettings("").title, "");
  EXPECT_EQ(ParseSettings("").printer, "printout.txt");
}

TEST(SettingsTest, BackupsTakesAWholeNumberFromNoneToAThousand) {
  EXPECT_EQ(ParseSettings("").backups, 100);
  for (const auto& [text, count] :
       std::vector<std::pair<const char*, int>>{{"backups = 0\n", 0},
                                                {"backups = 5\n", 5},
                                                {"backups=1000\n", 1000},
                                                {"backups = 007\n", 7}}) {
    EXPECT_EQ(ParseSettings(text).backups, count) << text;
  }
  for (const char* text : {"backups = -1\n", "backups = 1001\n", "backups = 2.5\n",
                           "backups = many\n", "backups =\n", "backups = 99999999999\n"}) {
    try {
      ParseSettings(text);
      ADD_FAILURE() << text;
    } catch (const LoadError& e) {
      EXPECT_STREQ(e.what(),
                   "torvex.ini: line 1: backups needs a whole number from 0 (no backups) to 1000")
          << text;
    }
  }
}

TEST(SettingsTest, LongTitleIsCutTo72) {
  Settings s = ParseSettings("title = " + std::string(80, 'a') + "\n");
  EXPECT_EQ(s.title, std::string(72, 'a'));
  // Blanks that the cut leaves at the end go too.
  s = ParseSettings("title = " + std::string(71, 'a') + "  bc\n");
  EXPECT_EQ(s.title, std::string(71, 'a'));
}

TEST(SettingsTest, UnicodeTitleBecomesPcCharacters) {
  Settings s = ParseSettings("title = Caf\xC3\xA9 \xE2\x82\xAC\n");  // "Café €"
  EXPECT_EQ(s.title, "Caf\x82 ?");
  EXPECT_EQ(Cp437ToUtf8(s.title), "Caf\xC3\xA9 ?");
}

TEST(SettingsTest, MalformedLinesAreRefusedByLine) {
  // A print-out appended to one of the program's own files would damage it.
  for (const char* text :
       {"title Smith\n", "colour = 3\n", "printer =\n", "printer = fundnam.dta\n",
        "printer = ./tables.dta\n", "printer = .shrprc.dta.new\n", "printer = .torvex-commit\n",
        "printer = torvex.ini\n"}) {
    try {
      ParseSettings(text);
      FAIL() << text;
    } catch (const LoadError& e) {
      EXPECT_EQ(e.file(), "torvex.ini");
      EXPECT_NE(std::string(e.what()).find("line 1"), std::string::npos) << e.what();
    }
  }
}

TEST(SettingsTest, CommentsAreWholeLinesSoAValueMayHoldTheMarks) {
  Settings s = ParseSettings(
      "  # a comment\n; another\ntitle = Fund #1; the best   # not a comment\n"
      "printer = print#out.txt\n");
  EXPECT_EQ(s.title, "Fund #1; the best   # not a comment");
  EXPECT_EQ(s.printer, "print#out.txt");
  // Elsewhere, or as a command word, those names are the user's own.
  EXPECT_EQ(ParseSettings("printer = old/fundnam.dta\n").printer, "old/fundnam.dta");
  EXPECT_EQ(ParseSettings("printer = |tee fundnam.txt\n").printer, "|tee fundnam.txt");
}

TEST(SettingsTest, AByteOrderMarkIsSkipped) {
  EXPECT_EQ(ParseSettings("\xEF\xBB\xBFtitle = Mine\r\n").title, "Mine");
  EXPECT_EQ(ParseSettings("\xEF\xBB\xBF# comment\nprinter = out.txt\n").printer, "out.txt");
  // Only at the very start.
  EXPECT_THROW(ParseSettings("title = a\n\xEF\xBB\xBFprinter = b\n"), LoadError);
}

TEST(SettingsTest, EveryMalformedLineIsListedByItsNumber) {
  std::vector<LoadError> faults;
  Settings s =
      ParseSettings("title = Kept\nno equals sign\n# fine\ncolour = 3\nprinter = |\n", faults);
  EXPECT_EQ(s.title, "Kept");
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_STREQ(faults[0].what(), "torvex.ini: line 2: not of the form name = value");
  EXPECT_STREQ(faults[1].what(),
               "torvex.ini: line 4: unknown setting \"colour\" (known: title, printer, backups, "
               "symbol, currency, fetch, fetch timeout, lock wait, cash dividends)");
  EXPECT_STREQ(faults[2].what(), "torvex.ini: line 5: printer needs a file name or |command");
}

// A file name ends at a NUL byte: "out<NUL>.txt" would print to "out".
TEST(SettingsTest, ANulByteIsRefusedByItsLine) {
  std::vector<LoadError> faults;
  const char text[] = "title = Kept\nprinter = out\0.txt\ntitle = a\0b\n";
  Settings s = ParseSettings(std::string(text, sizeof text - 1), faults);
  EXPECT_EQ(s.printer, "printout.txt");
  EXPECT_EQ(s.title, "Kept");
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_STREQ(faults[0].what(), "torvex.ini: line 2: holds a NUL byte");
  EXPECT_STREQ(faults[1].what(), "torvex.ini: line 3: holds a NUL byte");
}

// A title that will not show as written is used all the same, with a warning by its line; a
// key with control codes is named with their glyphs.
TEST(SettingsTest, ATitleThatDoesNotShowAsWrittenGivesAWarning) {
  std::vector<LoadError> faults, warnings;
  Settings s = ParseSettings(
      "title = Plain Caf\xC3\xA9\ntitle = Bell\x07 \xE2\x82\xAC\n\x1B[2J\xC2\x9B = x\n", faults,
      &warnings);
  EXPECT_EQ(s.title, "Bell\x07 ?");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_STREQ(warnings[0].what(),
               "torvex.ini: line 2: the title holds control codes; they are shown as the PC "
               "characters of those codes");
  EXPECT_STREQ(warnings[1].what(),
               "torvex.ini: line 2: the title holds characters that the screen cannot show; they "
               "are shown as \"?\"");
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_STREQ(faults[0].what(),
               "torvex.ini: line 3: unknown setting \"\xE2\x86\x90[2J?\" (known: title, printer, "
               "backups, symbol, currency, fetch, fetch timeout, lock wait, cash dividends)");
}

// The print file is compared by identity with the folder's own files when the settings are
// loaded: a full path or a link to one of them stops the start, naming the line.
TEST(SettingsTest, APrintFileThatIsAnOwnFileByIdentityIsRefusedByItsLine) {
  testing::TempDir dir, elsewhere;
  std::ofstream(dir.path() / "fundnam.dta") << "record";
  std::filesystem::create_symlink(dir.path() / "fundnam.dta", elsewhere.path() / "names");
  for (const std::string& printer :
       {(dir.path() / ".torvex-commit").string(), (elsewhere.path() / "names").string()}) {
    SCOPED_TRACE(printer);
    std::ofstream(dir.path() / "torvex.ini") << "# mine\nprinter = " << printer << "\n";
    try {
      LoadSettings(dir.path());
      FAIL() << "accepted";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("torvex.ini: line 2: printer names ", 0), 0u)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("one of TORVEX's own files"), std::string::npos);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".torvex-commit"));
  // Anywhere else a print file may lie outside the folder.
  std::ofstream(dir.path() / "torvex.ini") << "printer = " << (elsewhere.path() / "p.txt").string();
  EXPECT_EQ(LoadSettings(dir.path()).printer, (elsewhere.path() / "p.txt").string());
  EXPECT_EQ(PrintFilePath(dir.path(), "p.txt"), dir.path() / "p.txt");
  EXPECT_EQ(PrintFilePath(dir.path(), "/x/p.txt"), "/x/p.txt");
}

// The example of the README, read out of README.md itself, means what the README says.
TEST(SettingsTest, TheReadmeExampleReadsAsTheReadmeSays) {
  std::filesystem::path readme =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "README.md";
  std::ifstream in(readme);
  ASSERT_TRUE(in) << readme;
  std::string text((std::istreambuf_iterator<char>(in)), {});
  size_t section = text.find("## The settings file");
  ASSERT_NE(section, std::string::npos);
  size_t open = text.find("```\n", section);
  size_t close = text.find("```\n", open + 4);
  ASSERT_NE(close, std::string::npos);
  std::string example = text.substr(open + 4, close - open - 4);
  Settings s = ParseSettings(example);
  EXPECT_EQ(s.title, "Smith family funds");
  EXPECT_EQ(s.printer, "printout.txt");
  EXPECT_EQ(s.currency, "USD");
}

TEST(SettingsTest, OnlyARegularFileIsRead) {
  testing::TempDir dir;
  std::filesystem::path ini = dir.path() / "torvex.ini";
  // A FIFO with no writer would block a plain open for ever.
  ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
  try {
    LoadSettings(dir.path());
    FAIL() << "a FIFO was read";
  } catch (const LoadError& e) {
    EXPECT_STREQ(e.what(),
                 "torvex.ini: a FIFO, not a regular file; TORVEX reads only a regular "
                 "file");
  }
  std::filesystem::remove(ini);
  std::filesystem::create_directory(ini);
  EXPECT_THROW(LoadSettings(dir.path()), LoadError);
  std::filesystem::remove(ini);
  std::filesystem::create_symlink("/dev/zero", ini);
  try {
    LoadSettings(dir.path());
    FAIL() << "a link was followed";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("symbolic link"), std::string::npos) << e.what();
  }
  std::filesystem::remove(ini);
  std::ofstream(ini) << std::string(70 * 1024, '#');
  EXPECT_THROW(LoadSettings(dir.path()), LoadError);
}

TEST(SettingsTest, MissingFileGivesDefaults) {
  testing::TempDir dir;
  EXPECT_EQ(LoadSettings(dir.path()).title, "");
  std::ofstream(dir.path() / "torvex.ini") << "title = Mine\n";
  EXPECT_EQ(LoadSettings(dir.path()).title, "Mine");
}

TEST(FolderLockTest, ASecondCopyIsRefusedUntilTheFirstEnds) {
  testing::TempDir dir;
  {
    FolderLock first;
    ASSERT_EQ(first.Acquire(dir.path()), "");
    FolderLock second;
    EXPECT_EQ(second.Acquire(dir.path()), kFolderInUse);
  }
  FolderLock third;
  EXPECT_EQ(third.Acquire(dir.path()), "");
  // The lock leaves nothing in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Cp437Test, LineDrawingAndRoundTrip) {
  EXPECT_EQ(Cp437ToUnicode(196), U'\u2500');
  EXPECT_EQ(Cp437ToUnicode(205), U'\u2550');
  EXPECT_EQ(Cp437ToUnicode(201), U'\u2554');
  EXPECT_EQ(Cp437ToUnicode(188), U'\u255D');
  EXPECT_EQ(Cp437ToUnicode(179), U'\u2502');
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  std::string all;
  for (int c = 128; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
  EXPECT_EQ(Utf8ToCp437("\xC3"), "?");  // a broken sequence
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

// The currency of the price directives: a code of capital letters that both accounting
// formats take after an amount, anything else refused by its line.
TEST(SettingsTest, TheCurrencyIsACodeOfCapitalLetters) {
  const struct {
    const char* value;
    bool taken;
  } cases[] = {{"USD", true},  {"EU", true},    {"ABCDEFGHIJKLMNOPQRSTUVWX", true},
               {"U", false},   {"usd", false},  {"ABCDEFGHIJKLMNOPQRSTUVWXY", false},
               {"US$", false}, {"EUR1", false}, {"", false},
               {"U S", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<LoadError> faults;
    Settings s = ParseSettings(std::string("title = T\ncurrency = ") + c.value + "\n", faults);
    EXPECT_EQ(s.title, "T");
    EXPECT_EQ(s.currency, c.taken ? c.value : "");
    ASSERT_EQ(faults.size(), c.taken ? 0u : 1u);
    if (!c.taken) {
      EXPECT_STREQ(faults[0].what(),
                   "torvex.ini: line 2: a currency is 2 to 24 capital "
                   "letters A to Z, such as USD or EUR");
    }
  }
  EXPECT_EQ(ParseSettings("title = T\n").currency, "");
}

}  // namespace
}  // namespace torvex
