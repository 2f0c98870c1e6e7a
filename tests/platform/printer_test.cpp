#include "platform/printer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::ReadFile;

TEST(PrinterTest, AppendsEachPrintOutAsOneBlockWithoutAFormFeed) {
  testing::TempDir dir;
  SettingsPrinter printer(dir.path(), "printout.txt");
  EXPECT_EQ(printer.Print({"one", " "}), "");
  EXPECT_EQ(ReadFile(dir.path() / "printout.txt"), "one\n \n");
  EXPECT_EQ(printer.Print({"two \xC4"}), "");
  EXPECT_EQ(ReadFile(dir.path() / "printout.txt"), "one\n \ntwo \xE2\x94\x80\n");
}

TEST(PrinterTest, SendsTheLinesToACommandWithoutAShell) {
  testing::TempDir dir;
  std::filesystem::path out = dir.path() / "copy;not-a-shell.txt";
  SettingsPrinter printer(dir.path(), "|tee " + out.string());
  EXPECT_EQ(printer.Print({"line 1", "line 2"}), "");
  EXPECT_EQ(ReadFile(out), "line 1\nline 2\n");
}

TEST(PrinterTest, FailuresSayWhy) {
  testing::TempDir dir;
  EXPECT_EQ(SettingsPrinter(dir.path(), "|false").Print({"x"}), "false exited with status 1");
  std::string missing = SettingsPrinter(dir.path(), "|no-such-printer-command").Print({"x"});
  EXPECT_EQ(missing.rfind("no-such-printer-command: ", 0), 0u) << missing;
  std::string said = SettingsPrinter(dir.path(), "|ls /no/such/folder").Print({"x"});
  EXPECT_NE(said.find("ls exited with status"), std::string::npos) << said;
  EXPECT_NE(said.find("No such file"), std::string::npos) << said;  // the command's own words
  std::filesystem::create_directory(dir.path() / "a-folder");
  std::string not_file = SettingsPrinter(dir.path(), "a-folder").Print({"x"});
  EXPECT_EQ(not_file.rfind("a-folder: ", 0), 0u) << not_file;
}

// A print file planted as a link to a data file (or an absolute path to one) must never have
// print-outs appended to the record.
TEST(PrinterTest, NeverAppendsToADataFileReachedThroughALinkOrAPath) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "fundnam.dta") << "record";
  std::filesystem::create_symlink("fundnam.dta", dir.path() / "printout.txt");
  for (const std::string& setting :
       {std::string("printout.txt"), (dir.path() / "fundnam.dta").string()}) {
    SCOPED_TRACE(setting);
    std::string why = SettingsPrinter(dir.path(), setting).Print({"a table"});
    EXPECT_NE(why.find("is one of the data files; nothing was printed"), std::string::npos) << why;
    EXPECT_EQ(ReadFile(dir.path() / "fundnam.dta"), "record");
  }
}

}  // namespace
}  // namespace torvex
