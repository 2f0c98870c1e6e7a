// A whole App over a scripted terminal and a fresh data folder, and helpers that put small
// data sets into the store.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ui/app.h"
#include "ui/menubar.h"
#include "support/scripted_terminal.h"

namespace torvex::testing {

// A folder of its own for each test, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Keeps what is printed.
class CapturePrinter : public PrintSink {
 public:
  std::string Print(const std::vector<std::string>& lines, const PrintWatch&) override {
    printed.push_back(lines);
    return fail_with;
  }
  std::vector<std::vector<std::string>> printed;
  std::string fail_with;
};

// Three distinct colour pairs, so the roles can be told apart on the grid.
inline constexpr ColourScheme kTestScheme{{7, 1}, {0, 3}, {1, 7}};

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest();

  // Runs a screen procedure until it returns (true) or the script runs out (false).
  template <typename F>
  bool Run(F&& procedure) {
    try {
      procedure(app);
      return true;
    } catch (const ScriptEnded&) {
      return false;
    }
  }

  std::string Text(int row, int col, int length) const { return screen.TextAt(row, col, length); }
  std::string Row(int row) const { return screen.TextAt(row, 1, 80); }
  // The colour role a cell is drawn in (by its attribute).
  Role RoleAt(int row, int col) const;
  bool IsRole(int row, int col, int length, Role role) const;
  // Writes every file of the store into the test folder.
  void SaveAll();
  // The store as a fresh load of the files on disk finds it.
  Store Reload() const;

  TempDir dir;
  ScriptedTerminal terminal;
  Screen screen{terminal};
  Store store;
  Settings settings;
  MenuBar menu;
  CapturePrinter printer;
  App app{store, screen, settings, menu, printer, nullptr};
};

// --- Small data sets ---

// Funds named "Fund 1".. in slots 1..count, shown in slot order.
void AddFunds(Store& store, int count);
// `count` month-end price dates, newest first, the newest at the end of month/year.
void MonthEndDates(Store& store, int count, int newest_year, int newest_month);
// The date text "MM/DD/YY" and value of a calendar day.
PriceDateRecord DateRecord(int year, int month, int day);
std::string NameField(std::string_view name);  // padded to 17

}  // namespace torvex::testing
