// Every command of torvex-data against /bin/true, on a folder as a user has it after a year
// (YearOldFolder): the two started in turns on the same processor, a different one each round,
// and a figure is the median of the rounds' ratios of the time from the start to the exit, and
// of the largest memory the process had (its resident set). At most 2 times /bin/true is the
// aim for every command that writes nothing to the record, 5 for a save with its backup, and a
// command's memory at most 3 times /bin/true's. Then the quotes: a file of ten years of daily
// prices read by update --dry-run against hledger reading the same file (at least 20 times
// faster is the aim).
//
// Last, the holdings, returns and income reports of 10,000 trades of the 16 funds against
// /bin/true (at most 3 times is the aim) and against hledger's roi over the same trades as a
// journal.
//
// TORVEX_FLOOR_ROUNDS sets the rounds (100 unless given); TORVEX_FLOOR_NO_ARCHIVE takes the
// archive away, to show what reading it costs; TORVEX_FLOOR_ONLY=holdings times the reports of
// the trades alone, and TORVEX_FLOOR_PEER_ROUNDS how often hledger's roi runs (once unless
// given: it takes minutes over so many trades).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "benchdata.h"
#include "session.h"
#include "store/ownfiles.h"
#include "store/store.h"
#include "tradesdata.h"

extern char** environ;

namespace torvex {
namespace {

using namespace bench;

struct Run {
  double seconds = 0;
  int status = -1;
};

// One run of a program on processor cpu, its output thrown away (or kept in output).
Run RunOnce(const std::vector<std::string>& argv, int cpu, bool quiet = true) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The processor is the bench's own for the round: a child inherits it.
  RunOn(cpu);
  const Clock::time_point begin = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ) != 0) {
    Die("cannot start " + argv[0]);
  }
  Run run;
  if (waitpid(pid, &run.status, 0) != pid) Die("lost " + argv[0]);
  run.seconds = Seconds(Clock::now() - begin);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return run;
}

// The largest resident set of a command in KiB, through the small launcher (maxrss.c).
long MaxKb(const std::vector<std::string>& argv, const std::filesystem::path& file) {
  std::vector<std::string> launched{MAXRSS_BIN, file.string()};
  launched.insert(launched.end(), argv.begin(), argv.end());
  if (RunOnce(launched, -1).status != 0) Die("cannot measure the memory of " + argv[0]);
  std::ifstream in(file);
  long kb = 0;
  in >> kb;
  return kb;
}

struct Figure {
  double time = 0;
  double memory = 0;
  double ms = 0;  // the median of the command's own times
};

// A command against a floor (/bin/true unless told), started in turns; `between` runs after
// each run of the command (a save that the next round is to make again).
Figure Against(const std::vector<std::string>& command, int rounds,
               const std::vector<std::string>& floor = {"true"},
               const std::vector<std::string>& between = {}) {
  std::vector<double> times, memories, own;
  const std::filesystem::path kb_file =
      std::filesystem::temp_directory_path() / ("torvex-maxrss-" + std::to_string(getpid()));
  for (int round = -3; round < rounds; ++round) {
    const int cpu = ProcessorFor(round);
    Run c, t;
    if (round % 2 == 0) {
      c = RunOnce(command, cpu);
      t = RunOnce(floor, cpu);
    } else {
      t = RunOnce(floor, cpu);
      c = RunOnce(command, cpu);
    }
    if (!between.empty() && RunOnce(between, cpu).status != 0) {
      RunOnce(between, cpu, false);
      Die(between[1] + " failed");
    }
    if (c.status != 0) {
      RunOnce(command, cpu, false);
      Die(command[1] + " failed (exit status " + std::to_string(c.status) + ")");
    }
    if (round < 0) continue;
    times.push_back(c.seconds / t.seconds);
    own.push_back(c.seconds);
    if (round < 5) {
      memories.push_back(static_cast<double>(MaxKb(command, kb_file)) /
                         static_cast<double>(MaxKb(floor, kb_file)));
      if (!between.empty()) RunOnce(between, cpu);
    }
  }
  std::filesystem::remove(kb_file);
  return {Median(times), Median(memories), 1000 * Median(own)};
}

// The next month's end after the record's newest date, as YYYY-MM-DD.
std::string NextMonthEnd(const Store& store) {
  const std::string newest = store.PriceDate(1).date_text.Str();  // MM/DD/YY
  const int month = std::stoi(newest.substr(0, 2)) % 12 + 1;
  const int year = 2000 + std::stoi(newest.substr(6, 2)) + (month == 1 ? 1 : 0);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, MonthLength(year, month));
  return text;
}

// Price directives of every fund and the index: on the one day of date (the update's file), or
// on every day of the years before it (the file hledger reads too).
std::filesystem::path QuoteFile(const std::filesystem::path& path, const Store& store,
                                const std::string& date, int years) {
  std::ofstream out(path);
  const int year = std::stoi(date.substr(0, 4)), month = std::stoi(date.substr(5, 2));
  const int from = 12 * (year - years) + month, to = 12 * year + month - 1;
  for (int m = years == 0 ? to : from; m <= to; ++m) {
    const int y = m / 12, mo = m % 12 + 1;
    for (int day = years == 0 ? MonthLength(y, mo) : 1; day <= MonthLength(y, mo); ++day) {
      char text[32];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, mo, day);
      for (int s = 1; s <= kSeries; ++s) {
        if (s <= kMaxFunds && s > store.FundCount()) continue;
        char price[32];
        std::snprintf(price, sizeof price, "%.2f", 10.0 + s + 0.001 * ((m * 31 + day) % 997));
        out << "P " << text << " \"" << ArchiveNameOf(store.FundName(s).name) << "\" " << price
            << " USD\n";
      }
    }
  }
  if (!out) Die("cannot write " + path.string());
  return path;
}

// The three reports of the trades, written into dir for them and taken away after: against
// /bin/true, and each report's own time against one of hledger's roi over the same trades.
void HoldingsFigures(const std::string& tool, const std::filesystem::path& dir,
                     const std::filesystem::path& work, const Store& store, int rounds) {
  const std::filesystem::path journal = work / "trades.journal";
  std::ofstream(journal) << WriteBenchTrades(dir, store);
  double roi = 0;
  if (RunOnce({"hledger", "--version"}, -1).status == 0) {
    const char* peer_rounds = std::getenv("TORVEX_FLOOR_PEER_ROUNDS");
    std::vector<double> times;
    for (int i = 0, n = peer_rounds != nullptr ? std::max(1, std::atoi(peer_rounds)) : 1; i < n;
         ++i) {
      times.push_back(RunOnce({"hledger", "-f", journal.string(), "roi", "--inv", "assets:inv",
                               "--pnl", "income|expenses", "--value=end,USD"},
                              -1)
                          .seconds);
    }
    roi = Median(times);
  }
  std::printf("\n  the reports of %d trades of 16 funds (at most 3 x /bin/true):\n", kBenchTrades);
  for (const char* kind : {"holdings", "returns", "income"}) {
    const Figure f = Against({tool, "report", dir.string(), "--kind", kind}, rounds);
    std::printf("  %-28s %6.2f %8.2f %9.3f", (std::string("report --kind ") + kind).c_str(), f.time,
                f.memory, f.ms);
    if (roi > 0) std::printf("   %.5f x hledger roi", f.ms / 1000 / roi);
    std::printf("\n");
    std::fflush(stdout);
  }
  if (roi > 0) {
    std::printf("  (hledger roi over the same trades: %.1f s)\n", roi);
  } else {
    std::printf("  (hledger is not installed: no ratio against its roi)\n");
  }
  std::filesystem::remove(dir / kTradesFile);
}

}  // namespace
}  // namespace torvex

int main() {
  using namespace torvex;
  using namespace torvex::bench;
  const int rounds = Rounds(100);
  const std::filesystem::path dir = YearOldFolder("torvex-commands");
  if (std::getenv("TORVEX_FLOOR_NO_ARCHIVE") != nullptr)
    std::filesystem::remove(dir / "archive.csv");
  const std::filesystem::path work = FullDataFolder("torvex-commands-work");
  const std::string tool = Installed(TORVEX_DATA_BIN, work / "installed");
  Store store;
  store.dir = dir;
  LoadAllFiles(store);
  const std::string date = NextMonthEnd(store);
  const std::string quotes = QuoteFile(work / "month.journal", store, date, 0).string();
  const std::string d = dir.string();
  const char* only = std::getenv("TORVEX_FLOOR_ONLY");
  if (only != nullptr && std::string(only) == "holdings") {
    HoldingsFigures(tool, dir, work, store, rounds);
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(work);
    return 0;
  }
  const std::string long_view = std::filesystem::exists(dir / kArchiveFile) ? "240" : "120";
  const std::string svg = (work / "chart.svg").string(), html = (work / "page.html").string();
  RunOnce({tool, "chart", d, "--months", "120", "--index", "--output", svg}, -1);
  RunOnce({tool, "page", d, "--output", html}, -1);

  struct Command {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Command> commands = {
      {"check", {"check", d}},
      {"report", {"report", d}},
      {"report --kind annual", {"report", d, "--kind", "annual"}},
      {"report --kind relative", {"report", d, "--kind", "relative"}},
      {"report --kind calendar", {"report", d, "--kind", "calendar", "--years", "all"}},
      // Twenty years: the archive's prices, where there is one.
      {"report --kind risk", {"report", d, "--kind", "risk", "--months", long_view}},
      {"report --format csv", {"report", d, "--format", "csv"}},
      {"export", {"export", d}},
      {"export --what dividends", {"export", d, "--what", "dividends"}},
      {"export --what funds", {"export", d, "--what", "funds"}},
      {"export --archive", {"export", d, "--archive"}},
      {"export --format ledger", {"export", d, "--format", "ledger", "--archive"}},
      {"export --format beancount",
       {"export", d, "--format", "beancount", "--currency", "USD", "--archive"}},
      {"chart", {"chart", d, "--months", "120", "--index"}},
      {"chart --format text", {"chart", d, "--months", "120", "--index", "--format", "text"}},
      {"chart --output (there)", {"chart", d, "--months", "120", "--index", "--output", svg}},
      {"page", {"page", d}},
      {"page --output (there)", {"page", d, "--output", html}},
      {"backups", {"backups", d}},
      {"update --dry-run", {"update", d, "--date", date, "--quotes", quotes, "--dry-run"}},
      {"undo --dry-run", {"undo", d, "--dry-run"}},
  };
  std::printf(
      "torvex-data against /bin/true, %d rounds, on a folder a year old (median of the rounds' "
      "ratios; time at most 2, a save at most 5, memory at most 3)\n\n",
      rounds);
  std::printf("  %-28s %6s %8s %9s\n", "", "time", "memory", "ms");
  auto show = [](const char* name, const Figure& f) {
    std::printf("  %-28s %6.2f %8.2f %9.3f\n", name, f.time, f.memory, f.ms);
    std::fflush(stdout);
  };
  for (const Command& c : commands) {
    std::vector<std::string> argv{tool};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    show(c.name, Against(argv, rounds));
  }
  // A save with its backup: an undo, and the redo after it puts the record back for the next.
  show("undo (a save with its backup)",
       Against({tool, "undo", d}, rounds / 2, {"true"}, {tool, "redo", d}));

  const std::string hledger = "hledger";
  if (RunOnce({hledger, "--version"}, -1).status == 0) {
    const std::string daily = QuoteFile(work / "daily.journal", store, date, 10).string();
    const Figure f = Against({hledger, "-f", daily, "prices"}, rounds / 10,
                             {tool, "update", d, "--date", date, "--quotes", daily, "--dry-run"});
    std::printf(
        "\n  ten years of daily quotes: hledger takes %.1f times as long as update (at "
        "least 20)\n",
        f.time);
  } else {
    std::printf("\n  hledger is not installed: no figure for the quotes\n");
  }
  HoldingsFigures(tool, dir, work, store, rounds);
  if (std::getenv("TORVEX_FLOOR_DEBUG") == nullptr) {
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(work);
  }
  return 0;
}
