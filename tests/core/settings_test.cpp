#include "core/settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/cp437.h"
#include "core/datastore.h"
#include "core/folderlock.h"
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
  for (const char* text : {"title Smith\n", "colour = 3\n", "printer =\n"}) {
    try {
      ParseSettings(text);
      FAIL() << text;
    } catch (const LoadError& e) {
      EXPECT_EQ(e.file(), "torvex.ini");
      EXPECT_NE(std::string(e.what()).find("line 1"), std::string::npos) << e.what();
    }
  }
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
