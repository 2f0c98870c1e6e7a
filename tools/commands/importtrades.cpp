/*
 * Merges trades read from the files named by --trades into the recorded ones and saves the result
 * only when the whole merged list holds up. Reading, picking out the new trades, merging and
 * checking all work in memory, so a refusal at one of these steps leaves the files as they were.
 * Each trade travels with a text saying where it came from, which lets a problem found after
 * sorting still name the right file and line.
 */
#include "commands/importtrades.h"

#include <algorithm>
#include <cstdio>

#include "commands/output.h"
#include "commands/quoteargs.h"
#include "exchange/trades.h"
#include "performance/holdings.h"
#include "store/trades.h"

namespace torvex::cli {

namespace {

constexpr size_t kTradesShown = 20;

// A trade with where it came from, for the messages.
struct Placed {
  Trade trade;
  std::string where;  // "trades.csv: line 4" or "broker.csv:12"
};

// The record's trades and the new ones, oldest first, the new after the old of their day.
std::vector<Placed> Merged(const std::vector<Trade>& recorded, const std::vector<Placed>& added) {
  std::vector<Placed> all;
  for (const Trade& t : recorded) {
    all.push_back({t, std::string(kTradesFile) + ": line " + std::to_string(t.line)});
  }
  all.insert(all.end(), added.begin(), added.end());
  // The sort must be stable: added trades stand after the recorded ones here, and only stability
  // keeps them so within a day.
  std::stable_sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) {
    return a.trade.date.date_value < b.trade.date.date_value;
  });
  return all;
}

// The files' trades, or false after their problems are printed.
bool ReadFiles(const Args& args, const OpenRecord& record, exchange::TradesRead& read,
               std::vector<std::string>& where) {
  const exchange::TradeNames names =
      exchange::NamesOf(record.store, record.settings.symbols, record.settings.currency);
  std::vector<std::string> problems;
  for (const std::string& file : args.Values("--trades")) {
    std::string text, error;
    if (!ReadInput(file, text, error)) {
      // An unreadable file doesn't end the loop, so one run reports the problems of all the files;
      // any one of them refuses the whole import.
      problems.push_back(error);
      continue;
    }
    const std::string shown = file == "-" ? "standard input" : file;
    const size_t before = read.trades.size();
    exchange::ReadTradesFile(names, shown, text, read);
    // Adds one entry for each trade this file appended, so where[i] belongs to read.trades[i]
    // across all files.
    for (size_t i = before; i < read.trades.size(); ++i)
      where.push_back(shown + ":" + std::to_string(read.trades[i].line));
  }
  problems.insert(problems.end(), read.problems.begin(), read.problems.end());
  if (problems.empty()) return true;
  PrintProblems(problems);
  return false;
}

void PrintAdded(const std::vector<Placed>& added, size_t kept, bool dry_run) {
  std::printf("%zu %s%s:\n", added.size(), added.size() == 1 ? "trade" : "trades",
              dry_run ? " would be added (dry run, nothing written)" : " added");
  for (size_t i = 0; i < added.size() && i < kTradesShown; ++i)
    std::printf("  %s\n", exchange::TradeWords(added[i].trade).c_str());
  // With 23 trades added, 20 are listed and this line says 3 more.
  if (added.size() > kTradesShown) std::printf("  ... and %zu more\n", added.size() - kTradesShown);
  if (kept > 0) {
    std::printf("%zu %s already recorded, left as %s\n", kept, kept == 1 ? "trade" : "trades",
                kept == 1 ? "it is" : "they are");
  }
}

}  // namespace

int RunImportTrades(const Args& args) {
  for (const char* other : {"--prices", "--dividends", "--funds", "--quotes", "--fetch"}) {
    if (args.Has(other))
      return Usage(std::string("--trades goes alone, not with ") + other, "import");
  }
  const bool dry_run = args.Has("--dry-run");
  const std::filesystem::path dir = DirOf(args);
  OpenRecord record;
  std::string error;
  if (!OpenToChange(dir, dry_run, record, error)) return Fail(error);
  exchange::TradesRead read;
  std::vector<std::string> where;
  if (!ReadFiles(args, record, read, where))
    return Fail("no trade was imported, no file was written");
  for (const std::string& note : read.notes) std::printf("note: %s\n", note.c_str());
  size_t kept = 0;
  const std::vector<Trade> fresh = exchange::NewTrades(record.store.trades, read.trades, kept);
  std::vector<Placed> added;
  // Walks both lists once to find the place of each new trade, which relies on fresh keeping the
  // order of read.trades. If trades 0 and 2 of three are new, i passes over 1 and fresh[1] takes
  // where[2].
  for (size_t i = 0, f = 0; i < read.trades.size() && f < fresh.size(); ++i) {
    if (read.trades[i].line == fresh[f].line && read.trades[i] == fresh[f])
      added.push_back({fresh[f++], where[i]});
  }
  const std::vector<Placed> all = Merged(record.store.trades, added);
  Store changed = record.store;
  changed.trades.clear();
  // Same order as all, so one index serves both lists in the messages below.
  for (const Placed& p : all) changed.trades.push_back(p.trade);
  const Holdings holdings(changed, record.settings.cash_dividends);
  // Checked before the dry run returns, so a dry run meets the same refusals as a real import.
  if (!holdings.Problems().empty()) {
    std::vector<std::string> lines;
    for (const HoldingProblem& p : holdings.Problems()) {
      // The distance from the start of changed.trades is the index into all: a pointer to the
      // third trade gives 2. That vector must not change between building holdings and this point.
      const size_t at =
          p.trade == nullptr ? 0 : static_cast<size_t>(p.trade - changed.trades.data());
      lines.push_back(p.trade == nullptr ? p.what : all[at].where + ": " + p.what);
    }
    PrintProblems(lines);
    return Fail("no trade was imported, no file was written");
  }
  if (added.empty()) {
    std::printf(
        "No trade to add%s.\n",
        kept == 0 ? "" : (": the " + std::to_string(kept) + " read are recorded already").c_str());
    return 0;
  }
  PrintAdded(added, kept, dry_run);
  if (dry_run) return 0;
  std::string files;
  for (const std::string& file : args.Values("--trades")) files += " " + file;
  SaveNote note;
  note.words = "import --trades" + files + ": " + std::to_string(added.size()) +
               (added.size() == 1 ? " trade" : " trades");
  try {
    SaveFileList(changed, {DataFile::kTrades}, note);
  } catch (const SaveError& e) {
    return Fail(e.what());
  }
  return Saved(std::string("Wrote ") + kTradesFile);
}

}  // namespace torvex::cli
