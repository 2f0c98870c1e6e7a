// torvex-data init: a fresh set of the five data files and torvex.ini.
#include "commands/init.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "commands/commands.h"
#include "core/cp437.h"
#include "demodata.h"
#include "store/ownfiles.h"
#include "store/settings.h"

namespace torvex::cli {

namespace {

// What a run has created so far, removed again when it fails. Only paths that did not exist
// before the run are ever listed.
class Created {
 public:
  void Folder(const std::filesystem::path& p) { folders_.push_back(p); }
  void File(const std::filesystem::path& p) { files_.push_back(p); }
  void Keep() {
    files_.clear();
    folders_.clear();
  }
  // Removes what was created; returns the paths that are still there.
  std::vector<std::string> Remove() {
    std::vector<std::string> left;
    std::error_code ec;
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
      std::filesystem::remove(*it, ec);
      if (std::filesystem::exists(std::filesystem::symlink_status(*it, ec))) {
        left.push_back(it->string());
      }
    }
    // Deepest first; a folder that is not empty stays.
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
      std::filesystem::remove(*it, ec);
      if (std::filesystem::exists(std::filesystem::symlink_status(*it, ec))) {
        left.push_back(it->string());
      }
    }
    Keep();
    return left;
  }
  ~Created() { Remove(); }

 private:
  std::vector<std::filesystem::path> files_;
  std::vector<std::filesystem::path> folders_;
};

// The folders from the nearest existing ancestor down to dir that do not exist yet.
std::vector<std::filesystem::path> MissingFolders(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> missing;
  std::error_code ec;
  for (std::filesystem::path p = std::filesystem::absolute(dir, ec).lexically_normal();
       !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
    missing.insert(missing.begin(), p);
    if (p == p.parent_path()) break;
  }
  return missing;
}

// A run that failed: what it began is undone and removed, and the message says so only when it
// is true.
int InitFailed(OpenRecord& record, const std::string& cause, Created& created) {
  std::string trouble;
  try {
    RecoverAgain(record);  // a commit stopped part way is finished or undone, then removed below
  } catch (const LoadError& e) {
    trouble = e.what();
  }
  std::vector<std::string> left = created.Remove();
  if (trouble.empty() && left.empty()) return Fail(cause + "; init created nothing");
  if (trouble.empty()) {
    for (const std::string& path : left) trouble += (trouble.empty() ? "" : ", ") + path;
    trouble += " could not be removed";
  }
  return Fail(cause + "; init could not remove all it had created: " + trouble);
}

}  // namespace

std::string WriteSyncClose(int fd, const std::string& text) {
  std::string error;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (error.empty() && ::fsync(fd) != 0 && errno != EINVAL) error = std::strerror(errno);
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
  return error;
}

std::string TitleProblem(const std::string& title) {
  for (char c : title) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) {
      return "the title must be one line of text, without control characters";
    }
  }
  size_t length = Utf8ToCp437(title).size();
  if (length > static_cast<size_t>(kMaxTitleLength)) {
    return "the title has " + std::to_string(length) + " characters; at most " +
           std::to_string(kMaxTitleLength) + " fit";
  }
  return "";
}

InitSteps RealInitSteps() {
  return {[](const std::filesystem::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  }};
}

// The row of init in the commands table: its help, options and examples.
const Command kInitCommand = {
    "init",
    "[DIR] [--title TEXT] [--demo]",
    "create the five data files and torvex.ini",
    "Creates the five data files and torvex.ini in DIR (made when missing): no funds, no "
    "prices, the default table periods and colours, an index annual return of 0. It never "
    "overwrites an existing data file.",
    {{"--title", 't', "TEXT", "The title written to torvex.ini, up to 72 characters.", nullptr,
      TitleProblem},
     {"--demo", 0, nullptr,
      "Fill in a clearly labelled sample instead: eight funds and an index with ten years of "
      "monthly prices to 11/30/26, quarterly dividends, and an index annual return of 4 %."}},
    "torvex-data init ~/funds --title \"Smith family funds\"",
    RunInit};

int RunInit(const Args& args) { return RunInitWith(args, RealInitSteps()); }

int RunInitWith(const Args& args, const InitSteps& steps) {
  std::filesystem::path dir = DirOf(args);
  bool demo = args.Has("--demo");
  std::string title = args.Value("--title", demo ? kDemoTitle : "");
  if (std::string problem = TitleProblem(title); !problem.empty()) {
    return Usage("--title: " + problem, "init");
  }

  OpenRecord record;  // holds the lock until what a failed run created is gone again
  Created created;
  std::vector<std::filesystem::path> missing = MissingFolders(dir);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const auto& folder : missing) {
    if (std::filesystem::is_directory(folder)) created.Folder(folder);
  }
  if (ec) return Fail(dir.string() + ": " + ec.message());
  // A new record: nothing is loaded, and there is nothing to back up.
  OpenOptions options;
  options.write = true;
  options.load_files = false;
  options.load_settings = false;
  options.backups = false;
  std::string busy;
  const bool opened = OpenRecordAt(dir, options, record, busy);
  if (!record.recovered.empty()) std::printf("%s\n", record.recovered.c_str());
  if (!opened) return Fail(busy);
  for (const DataFileSpec& spec : kDataFiles) {
    if (std::filesystem::exists(std::filesystem::symlink_status(dir / spec.name))) {
      return Fail((dir / spec.name).string() + " already exists; init never overwrites data files");
    }
  }
  // An archive left there belongs to another record: the new one would take it as its own.
  if (std::filesystem::exists(std::filesystem::symlink_status(dir / kArchiveFile))) {
    return Fail((dir / kArchiveFile).string() +
                " already exists (the archive of another record); init never overwrites it");
  }
  Store store;
  store.dir = dir;
  if (demo) {
    FillDemo(store);
  } else {
    FillInitial(store);
  }
  // The five files are one commit, so that even a killed init leaves all of them or none.
  // None of them existed, so a failed run may remove whichever of them it finds.
  for (const DataFileSpec& spec : kDataFiles) created.File(dir / spec.name);
  try {
    SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                      DataFile::kDates, DataFile::kTables});
  } catch (const SaveError& e) {
    return InitFailed(record, e.cause(), created);
  }
  // An existing torvex.ini is kept as it is.
  std::filesystem::path ini = dir / kSettingsFile;
  if (!std::filesystem::exists(std::filesystem::symlink_status(ini))) {
    int fd = steps.create_ini(ini);
    if (fd < 0) return InitFailed(record, ini.string() + ": " + std::strerror(errno), created);
    created.File(ini);
    if (std::string error = WriteSyncClose(fd, SettingsFileText(title)); !error.empty()) {
      return InitFailed(record, ini.string() + ": " + error, created);
    }
  }
  created.Keep();
  std::printf("Created the %s data files in %s\n", demo ? "demo" : "initial", dir.c_str());
  return 0;
}

}  // namespace torvex::cli
