// torvex-data import: price history, dividends or the fund list from CSV, merged into the
// record. Every problem of the file is listed and then nothing is written; otherwise every
// changed file is written in one save, under the folder lock.
#include <cstdio>

#include "commands/commands.h"
#include "commands/output.h"
#include "exchange/cells.h"
#include "exchange/records.h"

namespace torvex::cli {

namespace {

constexpr size_t kProblemsShown = 20;
constexpr size_t kDetailsShown = 20;
constexpr size_t kDatesShown = 12;

std::string Where(const std::string& file, const exchange::Problem& p) {
  std::string where = file;
  if (p.line > 0) where += ":" + std::to_string(p.line);
  if (p.line > 0 && p.column > 0) where += ":" + std::to_string(p.column);
  return where + ": " + p.message;
}

void PrintDates(const char* what, const std::vector<std::string>& dates) {
  if (dates.empty()) return;
  std::string line = std::string("  ") + what + ": " + std::to_string(dates.size()) + " (";
  for (size_t i = 0; i < dates.size() && i < kDatesShown; ++i) {
    line += (i > 0 ? ", " : "") + dates[i];
  }
  if (dates.size() > kDatesShown) line += ", ...";
  std::printf("%s)\n", line.c_str());
}

void PrintValues(const char* what, const std::vector<exchange::ValueChange>& changes,
                 bool details) {
  if (changes.empty()) return;
  std::printf("  %s: %zu\n", what, changes.size());
  if (!details) return;
  for (size_t i = 0; i < changes.size() && i < kDetailsShown; ++i) {
    const auto& c = changes[i];
    std::printf("    %s %s: %s -> %s\n", c.date.c_str(), c.name.c_str(),
                exchange::NumberText(c.before).c_str(), exchange::NumberText(c.after).c_str());
  }
  if (changes.size() > kDetailsShown) {
    std::printf("    ... and %zu more\n", changes.size() - kDetailsShown);
  }
}

void PrintSummary(const exchange::ImportSummary& s) {
  for (const std::string& name : s.funds_added) std::printf("  fund added: %s\n", name.c_str());
  if (!s.index_named.empty()) std::printf("  index named: %s\n", s.index_named.c_str());
  for (const std::string& line : s.funds_moved) std::printf("  moved: %s\n", line.c_str());
  for (const std::string& line : s.settings_changed) std::printf("  setting %s\n", line.c_str());
  PrintDates("dates added", s.dates_added);
  PrintDates("dates dropped", s.dates_dropped);
  PrintValues("values changed", s.values_changed, true);
  PrintValues("dividends added", s.dividends_added, false);
  PrintValues("dividends changed", s.dividends_changed, true);
}

// One save of the files that changed, in load order.
void SaveChanged(const Store& store, const std::vector<DataFile>& f) {
  switch (f.size()) {
    case 1: SaveFiles(store, {f[0]}); break;
    case 2: SaveFiles(store, {f[0], f[1]}); break;
    case 3: SaveFiles(store, {f[0], f[1], f[2]}); break;
    case 4: SaveFiles(store, {f[0], f[1], f[2], f[3]}); break;
    case 5: SaveFiles(store, {f[0], f[1], f[2], f[3], f[4]}); break;
    default: break;
  }
}

}  // namespace

int RunImport(const Args& args) {
  const char* kinds[] = {"--prices", "--dividends", "--funds"};
  std::string kind, file;
  for (const char* k : kinds) {
    if (!args.Has(k)) continue;
    if (!kind.empty())
      return Usage("import takes one of --prices, --dividends and --funds", "import");
    kind = k;
    file = args.Value(k, "");
  }
  if (kind.empty())
    return Usage("import needs --prices FILE, --dividends FILE or --funds FILE", "import");
  bool dry_run = args.Has("--dry-run");
  bool drop_oldest = args.Has("--drop-oldest");
  if (drop_oldest && kind != "--prices") return Usage("--drop-oldest goes with --prices", "import");

  std::string text;
  if (std::string error; !ReadInput(file, text, error)) return Fail(error);
  if (file == "-") file = "standard input";

  std::filesystem::path dir = DirOf(args);
  Store store;
  FolderLock lock;
  std::string error;
  bool loaded = dry_run ? LoadForReading(dir, store, nullptr, error)
                        : LoadForWriting(dir, lock, store, error);
  if (!loaded) return Fail(error);

  exchange::ImportResult result = kind == "--prices"
                                      ? exchange::ImportPrices(store, text, drop_oldest)
                                  : kind == "--dividends" ? exchange::ImportDividends(store, text)
                                                          : exchange::ImportFunds(store, text);
  for (const exchange::Problem& w : result.warnings) {
    std::fprintf(stderr, "torvex-data: warning: %s\n", Where(file, w).c_str());
  }
  if (!result.problems.empty()) {
    for (size_t i = 0; i < result.problems.size() && i < kProblemsShown; ++i) {
      std::fprintf(stderr, "torvex-data: %s\n", Where(file, result.problems[i]).c_str());
    }
    if (result.problems.size() > kProblemsShown) {
      std::fprintf(stderr, "torvex-data: ... and %zu more problems\n",
                   result.problems.size() - kProblemsShown);
    }
    return Fail(file + ": nothing was imported, no file was written");
  }

  std::vector<DataFile> changed;
  for (const DataFileSpec& spec : kDataFiles) {
    if (EncodeTable(store, spec.file) != EncodeTable(result.store, spec.file)) {
      changed.push_back(spec.file);
    }
  }
  if (changed.empty()) {
    std::printf("%s: nothing to change\n", file.c_str());
    return 0;
  }
  std::printf("%s%s:\n", file.c_str(), dry_run ? " would change (dry run, nothing written)" : "");
  PrintSummary(result.summary);
  if (dry_run) return 0;
  try {
    SaveChanged(result.store, changed);
  } catch (const SaveError& e) {
    return Fail(e.what());
  }
  std::string names;
  for (DataFile f : changed) names += std::string(names.empty() ? "" : ", ") + SpecOf(f).name;
  std::printf("Wrote %s\n", names.c_str());
  return 0;
}

}  // namespace torvex::cli
