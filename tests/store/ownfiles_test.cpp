#include "store/ownfiles.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_app.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

// Every name under which one of the folder's own files can be reached or created, and paths
// that only look like them.
TEST(OwnFilesTest, AnOwnFileIsKnownByIdentityUnderEveryName) {
  testing::TempDir folder, elsewhere;
  const fs::path d = folder.path(), e = elsewhere.path();
  std::ofstream(d / "fundnam.dta") << "record";
  std::ofstream(d / "torvex.ini") << "title = Mine\n";
  std::ofstream(d / "printout.txt") << "tables";
  fs::create_directories(d / "backups" / "2026-12-01");
  std::ofstream(d / "backups" / "2026-12-01" / "div.dta") << "old";
  std::ofstream(e / "fundnam.dta") << "another folder's";
  fs::create_hard_link(d / "fundnam.dta", e / "names-again");
  fs::create_hard_link(d / "backups" / "2026-12-01" / "div.dta", e / "old-dividends");
  fs::create_hard_link(d / "printout.txt", e / "tables-again");  // two names, neither an own
  fs::create_symlink(d / ".torvex-commit", e / "to-commit");     // points at nothing yet
  fs::create_symlink("to-commit", e / "to-link");
  fs::create_symlink(d, e / "folder-link");
  const std::string name = d.filename().string();
  struct Case {
    fs::path path;
    std::string own;
  };
  const Case cases[] = {
      {d / "fundnam.dta", "fundnam.dta"},
      {d / "torvex.ini", "torvex.ini"},
      {d / "tables.dta", "tables.dta"},  // not there yet: created, it would be the record's
      {d / ".torvex-commit", ".torvex-commit"},
      {d / ".shrdts.dta.new", ".shrdts.dta.new"},
      {d / "." / "div.dta", "div.dta"},
      {d / ".." / name / "shrprc.dta", "shrprc.dta"},
      {e / "folder-link" / ".fundnam.dta.new", ".fundnam.dta.new"},
      {e / "names-again", "fundnam.dta"},
      {e / "to-commit", ".torvex-commit"},
      {e / "to-link", ".torvex-commit"},
      {d / "backups", "backups/"},
      {d / "backups" / "", "backups/"},
      {d / "backups" / "new.txt", "backups/"},
      {d / "backups" / "2026-12-01" / "div.dta", "backups/"},
      {e / "old-dividends", "backups/"},
      {d / "printout.txt", ""},
      {e / "tables-again", ""},
      {d / "fundnam.dta.txt", ""},
      {d / "sub" / "fundnam.dta", ""},
      {e / "fundnam.dta", ""},
      {e / ".torvex-commit", ""},
      {e, ""},
      {d, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(OwnFileAt(d, c.path), c.own);
    EXPECT_EQ(IsOwnFile(d, c.path), !c.own.empty());
  }
  // Looking creates nothing.
  EXPECT_FALSE(fs::exists(d / ".torvex-commit"));
  EXPECT_FALSE(fs::exists(d / "tables.dta"));
}

TEST(OwnFilesTest,
     TheNamesAreTheDataFilesTheArchiveTheTradesTheirTemporariesAndKeptFilesTheSettingsAndTheRecord) {
  std::vector<std::string> names = OwnFileNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{
                       ".archive.csv.new", ".archive.csv.old", ".div.dta.new",    ".div.dta.old",
                       ".fundnam.dta.new", ".fundnam.dta.old", ".shrdts.dta.new", ".shrdts.dta.old",
                       ".shrprc.dta.new",  ".shrprc.dta.old",  ".tables.dta.new", ".tables.dta.old",
                       ".torvex-commit",   ".trades.csv.new",  ".trades.csv.old", "archive.csv",
                       "div.dta",          "fundnam.dta",      "shrdts.dta",      "shrprc.dta",
                       "tables.dta",       "torvex.ini",       "trades.csv"}));
}

}  // namespace
}  // namespace torvex
