// torvex-data backups: the backups of a folder, newest first, each with the change that
// followed it, what it holds and in a few words how it differs from the current record.
#include <algorithm>
#include <cstdio>

#include "commands/commands.h"
#include "core/csv.h"
#include "exchange/cells.h"
#include "exchange/records.h"
#include "store/backups/folder.h"
#include "store/backups/words.h"
#include "store/filesystem.h"
#include "store/ownfiles.h"

namespace torvex::cli {

namespace {

struct Row {
  std::string name;
  std::string change;
  std::string funds;
  std::string dates;
  std::string newest;
  std::string difference;
};

// The current record, loaded and as its files lie on disk (nothing when it does not load), read
// once for all the backups.
struct Compared {
  const Store* current = nullptr;
  RecordImage current_files;
};

// One backup's row; nothing when it went (pruned by the running program) while it was read.
std::optional<Row> RowOf(const std::filesystem::path& dir, const std::string& name,
                         const Compared& compared, bool iso) {
  Row row{name, "", "", "", "", ""};
  const BackupChange change = ReadBackupChange(dir, name);
  row.change =
      change.words.empty() ? "(a backup of an earlier version: no words kept)" : change.words;
  try {
    const ListedBackup listed = LoadBackupForListing(dir, name);
    const Store& backup = listed.store;
    int dates = exchange::PriceDatesInUse(backup);
    row.funds = std::to_string(backup.FundCount());
    row.dates = std::to_string(dates);
    std::string newest = dates > 0 ? backup.PriceDate(1).date_text.Str() : "";
    row.newest = iso && !newest.empty() ? IsoDate(newest) : newest;
    if (row.newest.empty() && !iso) row.newest = "none";
    row.difference =
        compared.current != nullptr
            ? DescribeDifference(backup, listed.files, *compared.current, compared.current_files)
            : "not compared: the current record does not load";
  } catch (const LoadError& e) {
    if (NameExists(dir / kBackupsFolder / name) == 0) return std::nullopt;
    row.difference = std::string("damaged, restore refuses it: ") + e.what();
    for (const std::string& file : change.not_kept) row.difference += "; not kept: " + file;
  }
  return row;
}

// The change column is as wide as its longest line, up to this; a longer one runs on.
constexpr size_t kChangeWidth = 48;

size_t Utf8Width(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

std::string Padded(const std::string& text, size_t width) {
  const size_t used = Utf8Width(text);
  return used >= width ? text : text + std::string(width - used, ' ');
}

}  // namespace

// The row of backups in the commands table: its help, options and examples.
const Command kBackupsCommand = {
    "backups",
    "[DIR] [--format F]",
    "list the backups of the record, newest first",
    "Lists the backups in DIR/backups, newest first, one line each: its name (its number "
    "in the order taken and the local time, 0042_2026-12-24_001512), what the change "
    "that followed it was, in words (\"erased fund Demo Tech Fund\", \"undo: monthly "
    "update 12/31/26\"), the number of funds and of price dates it holds, its newest price "
    "date, and in a few words what it holds that the current record does not, for example "
    "\"same\", \"2 price dates fewer, 17 prices differ\" or \"4 dividends differ\", and for "
    "a fund that the backup holds and the record does not, \"1 fund more\" with the fund's "
    "name. \"same\" means the same files, byte for byte. A backup that does not load is "
    "listed as damaged; it is never counted among those kept, and never removed.\n\n"
    "TORVEX, and each command that writes the record, takes a backup before every change "
    "of the record; a save that changes nothing takes none, and a save that fails leaves "
    "none. The line backups = N of torvex.ini says how many changes stay undoable: 100 "
    "without such a line, and 0 takes none. Once a change is saved, the pruning keeps "
    "every backup that undo or redo may still need (those of the newest N changes not "
    "undone, and of every undone change), then, while fewer than N are kept, the newest of "
    "the others; the rest go.",
    {{"--format", 'f', "F",
      "text (the default) or csv: name, funds, price_dates, newest (YYYY-MM-DD), "
      "difference and change, RFC 4180 with CRLF line ends.",
      "text|csv"}},
    "torvex-data backups ~/funds",
    RunBackups};

int RunBackups(const Args& args) {
  const std::string format = args.Value("--format", "text");
  if (format != "text" && format != "csv") return Usage("--format is text or csv");
  const std::filesystem::path dir = DirOf(args);
  Store current;
  std::string error;
  const bool loaded = LoadForReading(dir, current, nullptr, error);
  if (!loaded) {
    if (!std::filesystem::is_directory(dir)) return Fail(error);
    std::fprintf(stderr, "torvex-data: %s\n", error.c_str());
  }
  std::vector<std::string> names;
  try {
    names = ListBackups(dir);
  } catch (const LoadError& e) {
    return Fail(e.what());
  }
  const bool csv = format == "csv";
  if (csv) {
    std::fputs(CsvLine({"name", "funds", "price_dates", "newest", "difference", "change"}).c_str(),
               stdout);
  } else if (names.empty()) {
    std::printf("No backups in %s yet: one is taken before each change of the record.\n",
                (dir / kBackupsFolder).c_str());
    return 0;
  }
  Compared compared;
  if (loaded) {
    compared.current = &current;
    compared.current_files = ReadRecordImage(dir);
  }
  std::vector<Row> rows;
  size_t width = std::string("CHANGE THAT FOLLOWED").size();
  for (const std::string& name : names) {
    std::optional<Row> row = RowOf(dir, name, compared, csv);
    if (!row) continue;
    width = std::max(width, std::min(Utf8Width(row->change), kChangeWidth));
    rows.push_back(*row);
  }
  if (!csv) {
    std::printf("%-22s %5s %6s  %-8s  %s  %s\n", "BACKUP", "FUNDS", "DATES", "NEWEST",
                Padded("CHANGE THAT FOLLOWED", width).c_str(), "COMPARED WITH THE CURRENT RECORD");
  }
  for (const Row& row : rows) {
    if (csv) {
      std::fputs(
          CsvLine({row.name, row.funds, row.dates, row.newest, row.difference, row.change}).c_str(),
          stdout);
    } else {
      std::printf("%-22s %5s %6s  %-8s  %s  %s\n", row.name.c_str(), row.funds.c_str(),
                  row.dates.c_str(), row.newest.c_str(), Padded(row.change, width).c_str(),
                  row.difference.c_str());
    }
  }
  return 0;
}

}  // namespace torvex::cli
