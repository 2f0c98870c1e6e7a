#include "commands/cli.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace torvex::cli {

bool Args::Has(const std::string& name) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const auto& o) { return o.first == name; });
}

std::string Args::Value(const std::string& name, const std::string& fallback) const {
  std::string value = fallback;
  for (const auto& o : options) {
    if (o.first == name) value = o.second;
  }
  return value;
}

std::vector<std::string> Args::Values(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& o : options) {
    if (o.first == name) values.push_back(o.second);
  }
  return values;
}

std::filesystem::path DefaultDir() {
  const char* named = std::getenv("TORVEX_DIR");
  return std::filesystem::path(named != nullptr && *named != '\0' ? named : ".");
}

std::filesystem::path DirOf(const Args& args) {
  return args.positional.empty() ? DefaultDir() : std::filesystem::path(args.positional[0]);
}

namespace {

// How the newest-backup line names the folder: empty for the current one.
std::string FolderWord(const std::filesystem::path& dir) { return dir == "." ? "" : dir.string(); }

}  // namespace

void TellRecovery(const OpenRecord& record) {
  if (record.recovered.empty()) return;
  std::fprintf(stderr, "torvex-data: %s\n", record.recovered.c_str());
  if (!record.newest_backup.empty())
    std::fprintf(stderr, "torvex-data: %s\n", record.newest_backup.c_str());
}

std::string NamingFolder(const std::string& fault, const std::filesystem::path& dir) {
  constexpr std::string_view kNotFound = ": File not found";
  if (!fault.ends_with(kNotFound)) return fault;
  std::error_code ignored;
  const std::filesystem::path looked = dir == "." ? std::filesystem::current_path(ignored) : dir;
  return fault + " in " + (looked.empty() ? dir : looked).string();
}

// Opens dir as asked; the recovery's notice goes to standard error.
static bool Open(const std::filesystem::path& dir, OpenOptions options, OpenRecord& record,
                 std::string& error) {
  options.folder_word = FolderWord(dir);
  const bool opened = OpenRecordAt(dir, options, record, error);
  TellRecovery(record);
  if (!opened) error = NamingFolder(error, dir);
  return opened;
}

bool OpenForReading(const std::filesystem::path& dir, OpenRecord& record, std::string& error,
                    bool load_files, bool load_settings) {
  OpenOptions options;
  options.load_files = load_files;
  options.load_settings = load_settings;
  return Open(dir, options, record, error);
}

bool OpenForWriting(const std::filesystem::path& dir, OpenRecord& record, std::string& error,
                    bool load_files) {
  OpenOptions options;
  options.write = true;
  options.load_files = load_files;
  return Open(dir, options, record, error);
}

bool OpenToChange(const std::filesystem::path& dir, bool dry_run, OpenRecord& record,
                  std::string& error) {
  return dry_run ? OpenForReading(dir, record, error) : OpenForWriting(dir, record, error);
}

bool LoadForReading(const std::filesystem::path& dir, Store& store, Settings* settings,
                    std::string& error, bool archive, bool trades) {
  OpenRecord record;
  OpenOptions options;
  options.load_settings = settings != nullptr;
  options.load_archive = archive;
  options.load_trades = trades;
  if (!Open(dir, options, record, error)) return false;
  store = std::move(record.store);
  if (settings != nullptr) *settings = std::move(record.settings);
  return true;
}

int Usage(const std::string& problem, const char* command) {
  const std::string help = command ? std::string(command) + " --help" : "--help";
  std::fprintf(stderr, "torvex-data: %s\n(torvex-data %s shows the usage)\n", problem.c_str(),
               help.c_str());
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "torvex-data: %s\n", message.c_str());
  return 1;
}

}  // namespace torvex::cli
