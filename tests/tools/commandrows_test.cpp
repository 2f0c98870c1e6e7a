// Each command's help stands beside its code: the row of the commands table that --help and
// the manual page are made from is in the file that runs the command, and the file that puts
// the table together holds no command's words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/commands.h"

namespace torvex {
namespace {

const std::filesystem::path kCommandsFolder =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "tools" /
    "commands";

std::string ReadSource(const std::string& name) {
  std::ifstream in(kCommandsFolder / name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Capitalized(std::string name) {
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

TEST(CommandRowsTest, EachCommandsRowIsInTheFileThatRunsIt) {
  const std::string table = ReadSource("commands.cpp");
  ASSERT_FALSE(table.empty());
  for (const cli::Command& command : cli::Commands()) {
    const std::string name = command.name;
    const std::string source = ReadSource(name + ".cpp");
    const std::string summary = "\"" + std::string(command.summary) + "\"";
    EXPECT_NE(source.find("const Command k" + Capitalized(name) + "Command = {"), std::string::npos)
        << name;
    EXPECT_NE(source.find(summary), std::string::npos) << name << ".cpp lacks its summary";
    EXPECT_NE(source.find("int Run" + Capitalized(name) + "(const Args& args)"), std::string::npos)
        << name << ".cpp does not run " << name;
    EXPECT_EQ(table.find(summary), std::string::npos)
        << "commands.cpp holds " << name << "'s words";
  }
}

// The words of undo --help are undo's own, in undo.cpp, and no other file of the commands
// says them.
TEST(CommandRowsTest, UndoHelpIsInTheFileThatRunsUndo) {
  const cli::Command* undo = cli::FindCommand("undo");
  ASSERT_NE(undo, nullptr);
  const std::string opening = std::string(undo->description).substr(0, 60);
  EXPECT_NE(ReadSource("undo.cpp").find(opening), std::string::npos);
  for (const auto& entry : std::filesystem::directory_iterator(kCommandsFolder)) {
    const std::string file = entry.path().filename().string();
    if (file == "undo.cpp") continue;
    EXPECT_EQ(ReadSource(file).find(opening), std::string::npos) << file;
  }
}

}  // namespace
}  // namespace torvex
