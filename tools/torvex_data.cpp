// torvex-data: creates a fresh set of data files, checks a folder's files and prints
// performance tables, from the command line.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/datastore.h"
#include "core/folderlock.h"
#include "core/mainmenu.h"
#include "core/settings.h"
#include "demodata.h"
#include "platform/printer.h"
#include "tables/printout.h"
#include "tables/report.h"

namespace torvex {
namespace {

constexpr const char* kUsage =
    "Usage: torvex-data COMMAND [OPTIONS] [DIR]\n"
    "\n"
    "The companion tool of TORVEX. DIR is the data folder (default: the current folder).\n"
    "\n"
    "Commands:\n"
    "  init [DIR] [--title TEXT] [--demo]\n"
    "      Create the five data files and torvex.ini in DIR (made if missing). Existing\n"
    "      data files are never overwritten. --demo fills in a labelled sample of eight\n"
    "      funds with ten years of prices and dividends.\n"
    "  check [DIR] [--list]\n"
    "      Load the files as TORVEX does and print a summary, or every fault found.\n"
    "      --list also prints each fund with its prices and dividends.\n"
    "  report --table N --date MM/DD/YY [--kind percent|annual|relative]\n"
    "         [--format text|csv] [DIR]\n"
    "      Print performance table N (1-5) for the periods ending on a stored price date,\n"
    "      as the program prints it (text) or as comma-separated values (csv).\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed, 2 bad usage.\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "torvex-data: %s\n(torvex-data --help shows the usage)\n", problem.c_str());
  return 2;
}

struct Args {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;  // name, value
  bool Has(const std::string& name) const {
    for (const auto& o : options) {
      if (o.first == name) return true;
    }
    return false;
  }
  std::string Value(const std::string& name, const std::string& fallback) const {
    for (const auto& o : options) {
      if (o.first == name) return o.second;
    }
    return fallback;
  }
};

// Splits the words after the command into options (with values where named) and the rest.
bool ParseArgs(int argc, char** argv, const std::vector<std::string>& with_value,
               const std::vector<std::string>& flags, Args& args, std::string& problem) {
  for (int i = 2; i < argc; ++i) {
    std::string word = argv[i];
    if (word.rfind("--", 0) != 0 || word == "--") {
      args.positional.push_back(word);
      continue;
    }
    std::string name = word, value;
    size_t eq = word.find('=');
    if (eq != std::string::npos) {
      name = word.substr(0, eq);
      value = word.substr(eq + 1);
    }
    bool takes_value = std::find(with_value.begin(), with_value.end(), name) != with_value.end();
    bool is_flag = std::find(flags.begin(), flags.end(), name) != flags.end();
    if (!takes_value && !is_flag) {
      problem = "unknown option " + name;
      return false;
    }
    if (takes_value && eq == std::string::npos) {
      if (i + 1 >= argc) {
        problem = name + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    args.options.emplace_back(name, value);
  }
  if (args.positional.size() > 1) {
    problem = "more than one folder given";
    return false;
  }
  return true;
}

std::filesystem::path DirOf(const Args& args) {
  return std::filesystem::path(args.positional.empty() ? "." : args.positional[0]);
}

int Init(const Args& args) {
  std::filesystem::path dir = DirOf(args);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "torvex-data: %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  FolderLock lock;
  std::string busy = lock.Acquire(dir);
  if (!busy.empty()) {
    std::fprintf(stderr, "torvex-data: %s\n", busy.c_str());
    return 1;
  }
  for (const DataFileSpec& spec : kDataFiles) {
    if (std::filesystem::exists(dir / spec.name)) {
      std::fprintf(stderr, "torvex-data: %s already exists; init never overwrites data files\n",
                   (dir / spec.name).c_str());
      return 1;
    }
  }
  Store store;
  store.dir = dir;
  bool demo = args.Has("--demo");
  if (demo) {
    FillDemo(store);
  } else {
    FillInitial(store);
  }
  try {
    SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                      DataFile::kDates, DataFile::kTables});
  } catch (const SaveError& e) {
    std::fprintf(stderr, "torvex-data: %s\n", e.what());
    return 1;
  }
  std::filesystem::path ini = dir / kSettingsFile;
  if (!std::filesystem::exists(ini)) {
    std::string title = args.Value("--title", demo ? kDemoTitle : "");
    std::ofstream out(ini);
    out << SettingsFileText(title);
    if (!out) {
      std::fprintf(stderr, "torvex-data: %s: cannot write\n", ini.c_str());
      return 1;
    }
  }
  std::printf("Created the %s data files in %s\n", demo ? "demo" : "initial", dir.c_str());
  return 0;
}

int Check(const Args& args) {
  std::filesystem::path dir = DirOf(args);
  // Every file on its own first, so that every fault is reported, not only the first.
  std::vector<std::string> faults;
  Store scratch;
  scratch.dir = dir;
  for (const DataFileSpec& spec : kDataFiles) {
    std::ifstream in(dir / spec.name, std::ios::binary);
    if (!in) {
      faults.push_back(std::string(spec.name) + ": " +
                       (errno == ENOENT ? "File not found" : std::strerror(errno)));
      continue;
    }
    std::vector<uint8_t> image(size_t{kHeaderSize} + spec.length + 1);
    in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
    image.resize(static_cast<size_t>(in.gcount()));
    try {
      LoadFileImage(scratch, spec.file, image);
    } catch (const LoadError& e) {
      faults.push_back(e.what());
    }
  }
  Store store;
  store.dir = dir;
  Settings settings;
  if (faults.empty()) {
    try {
      LoadAllFiles(store);
    } catch (const LoadError& e) {
      faults.push_back(e.what());
    }
  }
  try {
    settings = LoadSettings(dir);
  } catch (const LoadError& e) {
    faults.push_back(e.what());
  }
  if (!faults.empty()) {
    for (const std::string& f : faults) std::fprintf(stderr, "torvex-data: %s\n", f.c_str());
    return 1;
  }
  int dates = 0;
  while (dates < kPriceDates && store.PriceDate(dates + 1).date_text != kEmptyDateMarker) ++dates;
  std::string newest = dates > 0 ? store.PriceDate(1).date_text.Str() : "none";
  std::printf("%s: %d funds, %d price dates in use, newest %s\n", dir.c_str(), store.FundCount(),
              dates, newest.c_str());
  if (args.Has("--list")) {
    for (int p = 1; p <= store.FundCount(); ++p) {
      int slot = store.DisplayOrder(p);
      int divs = 0;
      while (divs < kDividendEntries &&
             store.Dividend(divs + 1, slot).date_text != kEmptyDateMarker) {
        ++divs;
      }
      std::string line = "  " + std::to_string(p) + ". " +
                         Cp437ToUtf8(store.FundName(slot).name.Str()) + "  slot " +
                         std::to_string(slot) + ", " + std::to_string(divs) + " dividends";
      if (divs > 0) {
        char fraction[32];
        std::snprintf(fraction, sizeof fraction, "%.7g", store.Dividend(1, slot).fraction);
        line += ", newest " + store.Dividend(1, slot).date_text.Str() + " " + fraction;
      }
      if (dates > 0) {
        char price[32];
        std::snprintf(price, sizeof price, "%.2f", store.Price(1, slot));
        line += ", price on " + newest + " " + price;
      }
      std::printf("%s\n", line.c_str());
    }
    std::printf("  index: %s\n", Cp437ToUtf8(store.FundName(kIndexSeries).name.Str()).c_str());
  }
  return 0;
}

int Report(const Args& args) {
  ReportRequest request;
  std::string table = args.Value("--table", "");
  if (table.size() != 1 || table[0] < '1' || table[0] > '5') {
    return Usage("report needs --table N with N from 1 to 5");
  }
  request.table = table[0] - '0';
  request.date_text = args.Value("--date", "");
  if (request.date_text.empty()) return Usage("report needs --date MM/DD/YY");
  std::string kind = args.Value("--kind", "percent");
  if (kind == "percent") {
    request.kind = 1;
  } else if (kind == "annual") {
    request.kind = 2;
  } else if (kind == "relative") {
    request.kind = 3;
  } else {
    return Usage("--kind is percent, annual or relative");
  }
  std::string format = args.Value("--format", "text");
  if (format != "text" && format != "csv") return Usage("--format is text or csv");

  Store store;
  store.dir = DirOf(args);
  Settings settings;
  try {
    LoadAllFiles(store);
    settings = LoadSettings(store.dir);
    PerformanceResult result = ComputeReport(store, request);
    if (format == "csv") {
      std::fputs(ReportCsv(store, result, request.kind).c_str(), stdout);
    } else {
      std::fputs(PrintText(PrintTableLines(store, result, request.kind, settings.title,
                                           TitleColumn(static_cast<int>(settings.title.size()))))
                     .c_str(),
                 stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "torvex-data: %s\n", e.what());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace
}  // namespace torvex

int main(int argc, char** argv) {
  using namespace torvex;
  if (argc < 2) return Usage("no command given");
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("torvex-data 1.1\n");
    return 0;
  }
  Args args;
  std::string problem;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  if (command == "init") {
    if (!ParseArgs(argc, argv, {"--title"}, {"--demo"}, args, problem)) return Usage(problem);
    return Init(args);
  }
  if (command == "check") {
    if (!ParseArgs(argc, argv, {}, {"--list"}, args, problem)) return Usage(problem);
    return Check(args);
  }
  if (command == "report") {
    if (!ParseArgs(argc, argv, {"--table", "--date", "--kind", "--format"}, {}, args, problem)) {
      return Usage(problem);
    }
    return Report(args);
  }
  return Usage("unknown command " + command);
}
