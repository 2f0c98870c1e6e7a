// A seeded random walk of keys through the whole program, as the menu wires it (screens wired
// later are walked too). After every save the files on disk must load, keep the data model's
// rules and equal what the program holds in memory.
//
// TORVEX_WALK_KEYS (keys per seed) and TORVEX_WALK_SEEDS (how many seeds) make it longer:
// `make walk` runs 10^5 keys for each of several seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>

#include "core/datevalue.h"
#include "demodata.h"
#include "store/backups/folder.h"
#include "store/backups/writer.h"
#include "store/filesystem.h"
#include "store/recovery.h"
#include "store/store.h"
#include "support/test_app.h"
#include "ui/menubar.h"
#include "wiring/menuwiring.h"

namespace torvex {
namespace {

struct WalkEnded {};

long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atol(text) : fallback;
}

// Counts the renames: every save ends with at least one.
class WatchFiles : public FileSystem {
 public:
  int Rename(const char* from, const char* to) override {
    ++renames;
    return FileSystem::Rename(from, to);
  }
  long renames = 0;
};

// Keys from a seeded generator: single keys, and now and then a whole date or number typed at
// once, so that entry screens are passed as well as refused.
class WalkTerminal : public Terminal {
 public:
  WalkTerminal(unsigned seed, long limit) : random_(seed), limit_(limit) {}

  void Present(const Frame& frame) override { last_frame = frame; }
  bool KeyWaiting() override { return false; }
  DisplayKind Kind() override { return DisplayKind::kColour; }
  Key ReadKey() override {
    if (before_key) before_key();
    if (keys >= limit_) throw WalkEnded{};
    ++keys;
    if (pending_.empty()) Generate();
    Key k = pending_.front();
    pending_.pop_front();
    return k;
  }

  std::function<void()> before_key;
  long keys = 0;
  Frame last_frame;
  int newest_month = 12 * 2026 + 10;  // months since year 0 of the newest price date

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  void Type(const std::string& text) {
    for (char c : text) pending_.push_back(keys::Char(c));
  }
  void Generate() {
    int r = Pick(100);
    if (r < 16) return pending_.push_back(keys::kEnter);
    if (r < 24) return pending_.push_back(keys::kEsc);
    if (r < 36) return pending_.push_back(keys::kDown);
    if (r < 44) return pending_.push_back(keys::kUp);
    if (r < 49) return pending_.push_back(keys::kRight);
    if (r < 53) return pending_.push_back(keys::kLeft);
    if (r < 55) return pending_.push_back(keys::kF1);
    if (r < 57) return pending_.push_back(keys::kDel);
    if (r < 60) return pending_.push_back(keys::kBackspace);
    if (r < 70) return pending_.push_back(keys::Char(static_cast<char>('0' + Pick(10))));
    if (r < 73) return pending_.push_back(keys::Char("./-"[Pick(3)]));
    if (r < 78) return pending_.push_back(keys::Char("YyNn"[Pick(4)]));
    if (r < 81) return pending_.push_back(keys::Char("abcXYZ ,#"[Pick(9)]));
    if (r < 91) {
      // A month end near the newest date: mostly the next month, sometimes older ones.
      int m = newest_month + (Pick(3) == 0 ? -Pick(130) : 1 + Pick(2));
      int year = m / 12, month = m % 12 + 1;
      int day = Pick(4) == 0 ? 1 + Pick(28) : MonthLength(year, month);
      char text[16];
      std::snprintf(text, sizeof text, "%02d%02d%02d", month, day, year % 100);
      Type(text);
      return pending_.push_back(keys::kEnter);
    }
    // A number: a price, a fraction, now and then an absurd one.
    static const char* const kNumbers[] = {"12.34", "0.0125", "100", "9999999999",
                                           "0",     ".5",     "-3",  "1e30"};
    Type(kNumbers[Pick(8)]);
    pending_.push_back(keys::kEnter);
  }

  std::mt19937 random_;
  long limit_;
  std::deque<Key> pending_;
};

// The data model's rules; returns the first one broken, or "".
std::string BrokenRule(const Store& s) {
  std::ostringstream out;
  for (int d = 1; d <= kPriceDates; ++d) {
    for (int series = 1; series <= kSeries; ++series) {
      if (!std::isfinite(s.Price(d, series))) out << "price " << d << "," << series << " ";
    }
    if (!std::isfinite(s.PriceDate(d).date_value)) out << "date value " << d << " ";
  }
  if (!std::isfinite(s.Tables(1).index_annual_return)) out << "index annual return ";
  const int count = s.FundCount();
  std::vector<bool> seen(kMaxFunds + 1, false);
  for (int p = 1; p <= count; ++p) {
    int slot = s.DisplayOrder(p);
    if (slot < 1 || slot > count || seen[slot]) out << "display order at " << p << " ";
    if (slot >= 1 && slot <= kMaxFunds) seen[slot] = true;
  }
  for (int slot = 1; slot <= kMaxFunds; ++slot) {
    bool fund = slot <= count;
    if (fund && (s.FundName(slot).position < 1 || s.FundName(slot).name == kVacantFundName)) {
      out << "fund " << slot << " has no name or position ";
    }
    if (!fund && slot == count + 1 && s.FundName(slot).position > 0) out << "count ";
  }
  int used = 0;
  while (used < kPriceDates && s.PriceDate(used + 1).date_text != kEmptyDateMarker) ++used;
  for (int d = used + 1; d <= kPriceDates; ++d) {
    if (s.PriceDate(d).date_text != kEmptyDateMarker) out << "price date " << d << " after a gap ";
  }
  for (int d = 2; d <= used; ++d) {
    if (!(s.PriceDate(d - 1).date_value > s.PriceDate(d).date_value)) {
      out << "price dates " << d - 1 << "," << d << " not newest first ";
    }
  }
  for (int slot = 1; slot <= count; ++slot) {
    int m = 0;
    while (m < kDividendEntries && s.Dividend(m + 1, slot).date_text != kEmptyDateMarker) ++m;
    for (int k = 1; k <= kDividendEntries; ++k) {
      const DividendEntry& e = s.Dividend(k, slot);
      if (!std::isfinite(e.fraction) || !std::isfinite(e.date_value)) {
        out << "dividend " << k << " of fund " << slot << " not finite ";
      }
      if (k > m && e.date_text != kEmptyDateMarker) {
        out << "dividend " << k << " of fund " << slot << " after a gap ";
      }
      if (k >= 2 && k <= m && !(s.Dividend(k - 1, slot).date_value > e.date_value)) {
        out << "dividends " << k - 1 << "," << k << " of fund " << slot << " not newest first ";
      }
    }
  }
  return out.str();
}

// The first rows of a frame, blanks squeezed, to tell which screen it was.
std::string FrameHeading(const Frame& frame) {
  std::string text;
  for (int row = 1; row <= 3; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      char c = static_cast<char>(frame.At(row, col).ch);
      if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
      text += static_cast<unsigned char>(c) < 128 ? c : '?';
    }
    if (!text.empty() && text.back() != ' ') text += ' ';
  }
  return text;
}

struct WalkResult {
  long keys = 0;
  long saves = 0;
  std::string fault;
  std::vector<std::string> changes;  // with backups: each backup's words, oldest first
};

// with_backups: every save takes its backup, as in a run of the program.
WalkResult Walk(unsigned seed, long key_limit, bool demo, bool with_backups = false) {
  testing::TempDir dir;
  Store store;
  if (demo) {
    FillDemo(store);
  } else {
    FillInitial(store);
  }
  store.dir = dir.path();
  SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                    DataFile::kDates, DataFile::kTables});
  LoadAllFiles(store);

  WatchFiles files;
  ScopedFileSystem use(files);
  std::optional<BackupRun> backups;
  if (with_backups) backups.emplace(dir.path(), 100000);
  WalkTerminal terminal(seed, key_limit);
  Screen screen(terminal);
  Settings settings;
  MenuBar menu;
  menu.SetTableLabels(store);
  WireMenu(menu);
  testing::CapturePrinter printer;
  App app{store, screen, settings, menu, printer, nullptr};
  InstallNumberHelp(app);
  ApplyDisplayMode(screen, DisplayKind::kColour, store);

  WalkResult result;
  long checked = 0;
  auto verify = [&] {
    if (files.renames == checked || !result.fault.empty()) return;
    checked = files.renames;
    ++result.saves;
    std::string where =
        "seed " + std::to_string(seed) + ", key " + std::to_string(terminal.keys) + ": ";
    Store fresh;
    fresh.dir = dir.path();
    try {
      LoadAllFiles(fresh);
    } catch (const LoadError& e) {
      result.fault = where + "the saved files do not load: " + e.what();
      return;
    }
    if (std::string broken = BrokenRule(fresh); !broken.empty()) {
      result.fault = where + "a rule is broken on disk: " + broken;
      return;
    }
    for (const DataFileSpec& spec : kDataFiles) {
      if (EncodeFile(fresh, spec.file) != EncodeFile(store, spec.file)) {
        result.fault = where + spec.name + " on disk differs from memory";
        return;
      }
    }
    if (fresh.FundCount() != store.FundCount()) result.fault = where + "fund count differs";
    for (int p = 1; result.fault.empty() && p <= store.FundCount(); ++p) {
      if (fresh.DisplayOrder(p) != store.DisplayOrder(p)) result.fault = where + "display order";
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename().string()[0] == '.') {
        result.fault = where + "left over after a save: " + entry.path().filename().string();
      }
    }
    if (store.PriceDate(1).date_text != kEmptyDateMarker) {
      float v = store.PriceDate(1).date_value;
      terminal.newest_month = 12 * 1980 + static_cast<int>(std::ceil(v)) - 1;
    }
  };
  terminal.before_key = verify;
  try {
    while (result.fault.empty()) menu.Run(app);  // " Quit this program " starts it again
  } catch (const WalkEnded&) {
  } catch (const std::exception& e) {
    result.fault = "seed " + std::to_string(seed) + ", key " + std::to_string(terminal.keys) +
                   ": the program ended with " + e.what() + " (last frame: \"" +
                   FrameHeading(terminal.last_frame) + "\")";
  }
  result.keys = terminal.keys;
  if (with_backups) {
    std::vector<std::string> names = ListBackups(dir.path());
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      result.changes.push_back(ReadBackupChange(dir.path(), *it).words);
    }
  }
  return result;
}

TEST(WalkTest, RandomKeysThroughEveryScreenKeepTheRecordWholeAndLoadable) {
  const long keys = EnvNumber("TORVEX_WALK_KEYS", 5000);
  const long seeds = EnvNumber("TORVEX_WALK_SEEDS", 4);
  long total_keys = 0, total_saves = 0;
  for (long seed = 1; seed <= seeds; ++seed) {
    // Every fourth walk starts from a fresh, empty set of files.
    WalkResult r = Walk(static_cast<unsigned>(seed), keys, seed % 4 != 0);
    EXPECT_EQ(r.fault, "");
    total_keys += r.keys;
    total_saves += r.saves;
  }
  std::printf("[          ] %ld keys walked over %ld seeds, %ld saves checked\n", total_keys, seeds,
              total_saves);
  EXPECT_GT(total_saves, 0) << "the walk never saved anything";
}

// Every screen that saves says in words what it changed: each backup's line is one of the
// kinds of change below, and the walk reaches many of them.
TEST(WalkTest, EveryScreenThatSavesSaysWhatItChanged) {
  const std::string d = R"(\d\d/\d\d/\d\d)", n = R"(-?[0-9.e+-]+)";
  const std::vector<std::pair<const char*, std::regex>> kinds = {
      {"add a fund", std::regex("added fund .+")},
      {"rename a fund", std::regex("renamed fund .+ to .+")},
      {"erase a fund", std::regex("erased fund .+")},
      {"order the funds", std::regex("changed the order of the funds")},
      {"periods of a table", std::regex(R"(periods of table [1-5]: \d+, \d+, \d+, \d+ months)")},
      {"name the index", std::regex("named the index .+")},
      {"colours", std::regex("changed the colours")},
      {"index annual return", std::regex("index annual return: " + n + " -> " + n)},
      {"monthly update", std::regex("monthly update " + d)},
      {"change a price date", std::regex("price date " + d + " -> " + d)},
      {"erase a price date", std::regex("erased price date " + d)},
      {"insert a price date", std::regex("inserted price date " + d)},
      {"a share price", std::regex("share price of .+ on " + d + ": " + n + " -> " + n)},
      {"a date's share prices", std::regex("share prices on " + d + R"(: \d+ values?)")},
      {"a new dividend", std::regex("dividend of .+ on " + d + ": " + n)},
      {"a dividend's fraction", std::regex("dividend of .+ on " + d + ": " + n + " -> " + n)},
      {"a dividend's date", std::regex("dividend date of .+: (none|" + d + ") -> " + d)},
      {"erase a dividend", std::regex("erased dividend of .+ on " + d)},
      {"insert a dividend date", std::regex("inserted dividend date " + d + " for .+")},
  };
  std::map<std::string, int> seen;
  long changes = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    WalkResult r = Walk(seed, 12000, true, true);
    EXPECT_EQ(r.fault, "");
    for (const std::string& words : r.changes) {
      ++changes;
      const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) {
        return std::regex_match(words, k.second);
      });
      if (kind == kinds.end()) {
        ADD_FAILURE() << "a change of no known kind: \"" << words << "\"";
      } else {
        ++seen[kind->first];
      }
    }
  }
  std::string reached;
  for (const auto& [kind, count] : seen) reached += " " + kind + " (" + std::to_string(count) + ")";
  std::printf("[          ] %ld changes of %zu kinds:%s\n", changes, seen.size(), reached.c_str());
  EXPECT_GE(seen.size(), 12u) << "the walk reached too few kinds of change to tell";
}

}  // namespace
}  // namespace torvex
