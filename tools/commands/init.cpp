// torvex-data init: a fresh set of the five data files and torvex.ini.
#include "commands/init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "commands/commands.h"
#include "core/cp437.h"
#include "demodata.h"
#include "store/filesystem.h"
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
  ~Created() {
    try {
      Remove();
    } catch (...) {
      // Memory ran out on the way: what could not be removed stays, and the failure that
      // brought the run here is the one reported.
    }
  }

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
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fd;
    // The mode, owner and group of the data files beside it, which are never writable by
    // others; private when they cannot be looked at.
    struct stat like;
    if (NameExists(path.parent_path() / kDataFiles[0].name, &like) == 1 &&
        MatchOwnerAndMode(fd, like) != 0) {
      const int err = errno;
      ::close(fd);
      ::unlink(path.c_str());
      errno = err;
      return -1;
    }
    return fd;
  }};
}

// The row of init in the commands table: its help, options and examples.
const Command kInitCommand = {
    "init",
    "[DIR] [--title TEXT] [--demo]",
    "create the five data files and torvex.ini",
    "Creates the five data files and torvex.ini in DIR (made when missing): no funds, no "
    "prices, the default table periods and colours, an index annual return of 0. It never "
    "overwrites an existing data file; what an init that was stopped left (some of the "
    "five, or all of them without torvex.ini, holding only what an init writes) it makes "
    "anew, and says so. Nothing it makes is writable by others, whatever the umask.",
    {{"--title", 't', "TEXT", "The title written to torvex.ini, up to 72 characters.", nullptr,
      TitleProblem},
     {"--demo", 0, nullptr,
      "Fill in a clearly labelled sample instead: eight funds and an index with ten years of "
      "monthly prices to 11/30/26, quarterly dividends, and an index annual return of 4 %."}},
    "torvex-data init ~/funds --title \"Smith family funds\"",
    RunInit};

int RunInit(const Args& args) { return RunInitWith(args, RealInitSteps()); }

namespace {

// Makes dir and the folders above it that are missing, none of them writable by others
// whatever the umask; each one made is noted in created. Returns "" or why not.
std::string MakeFolders(const std::filesystem::path& dir, Created& created) {
  std::vector<std::filesystem::path> missing = MissingFolders(dir);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const auto& folder : missing) {
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    created.Folder(folder);
    if ((st.st_mode & S_IWOTH) != 0 && ::chmod(folder.c_str(), st.st_mode & 07775) != 0 && !ec) {
      ec = std::error_code(errno, std::generic_category());
    }
  }
  return ec ? dir.string() + ": " + ec.message() : "";
}

// What init finds of a record in the folder before it writes one.
struct Found {
  std::vector<std::string> there, missing;  // of the five data files
  std::string typed;                        // the first of them that holds what no init writes
  std::string error;                        // why the folder could not be looked at
};

Found LookAtFolder(const std::filesystem::path& dir) {
  Store initial, demo;
  FillInitial(initial);
  FillDemo(demo);
  Found found;
  for (const DataFileSpec& spec : kDataFiles) {
    struct stat st;
    int there = NameExists(dir / spec.name, &st);
    if (there < 0) found.error = (dir / spec.name).string() + ": " + SystemMessage(-there);
    if (there == 0) found.missing.push_back(spec.name);
    if (there <= 0) continue;
    found.there.push_back(spec.name);
    std::vector<uint8_t> bytes;
    const int err =
        ReadPlainFile(dir / spec.name, size_t{kHeaderSize} + spec.length + 1, bytes, st);
    if (err > 0 && err != ELOOP)
      found.error = (dir / spec.name).string() + ": " + SystemMessage(err);
    if (!found.typed.empty()) continue;
    if (err != 0 ||
        (bytes != EncodeFile(initial, spec.file) && bytes != EncodeFile(demo, spec.file))) {
      found.typed = spec.name;
    }
  }
  return found;
}

std::string JoinedNames(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

// Whether init may write the record here: "" when it may (then finishing says what a stopped
// init left that it makes anew), else why not. The files of a stopped init hold nothing typed:
// only such files are ever written over, and a complete record never is.
std::string MayWriteRecord(const std::filesystem::path& dir, bool settings_there,
                           std::string& finishing) {
  const Found found = LookAtFolder(dir);
  if (!found.error.empty()) return found.error;
  if (!found.typed.empty()) {
    std::string text =
        (dir / found.typed).string() + " already exists; init never overwrites data files";
    if (!found.missing.empty()) {
      text += " (the folder lacks " + JoinedNames(found.missing) +
              ": torvex-data restore puts a backup's files back)";
    }
    return text;
  }
  if (found.missing.empty() && settings_there) {
    return (dir / kDataFiles[0].name).string() +
           " already exists; init never overwrites data files";
  }
  if (!found.there.empty()) {
    finishing = "An init that was stopped had left " +
                (found.missing.empty() ? std::string("the data files but no torvex.ini")
                                       : JoinedNames(found.there)) +
                " in " + dir.string() + ", holding nothing typed: init makes the record anew.";
  }
  return "";
}

// Writes the five files as one commit, then torvex.ini when there is none. What was there
// before (a stopped init's files) is written over and never removed.
int WriteRecord(const std::filesystem::path& dir, bool demo, const std::string& title,
                bool ini_there, const InitSteps& steps, OpenRecord& record, Created& created) {
  Store store;
  store.dir = dir;
  if (demo) {
    FillDemo(store);
  } else {
    FillInitial(store);
  }
  // One commit, so that even a killed init leaves all of them or none of them new.
  for (const DataFileSpec& spec : kDataFiles) {
    if (NameExists(dir / spec.name) == 0) created.File(dir / spec.name);
  }
  try {
    SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                      DataFile::kDates, DataFile::kTables});
  } catch (const SaveError& e) {
    return InitFailed(record, e.cause(), created);
  }
  // An existing torvex.ini is kept as it is.
  const std::filesystem::path ini = dir / kSettingsFile;
  if (!ini_there) {
    int fd = steps.create_ini(ini);
    if (fd < 0) return InitFailed(record, ini.string() + ": " + SystemMessage(errno), created);
    created.File(ini);
    if (std::string error = WriteSyncClose(fd, SettingsFileText(title)); !error.empty()) {
      return InitFailed(record, ini.string() + ": " + error, created);
    }
  }
  created.Keep();
  std::printf("Created the %s data files in %s\n", demo ? "demo" : "initial", dir.c_str());
  return 0;
}

}  // namespace

int RunInitWith(const Args& args, const InitSteps& steps) {
  std::filesystem::path dir = DirOf(args);
  bool demo = args.Has("--demo");
  std::string title = args.Value("--title", demo ? kDemoTitle : "");
  if (std::string problem = TitleProblem(title); !problem.empty()) {
    return Usage("--title: " + problem, "init");
  }

  OpenRecord record;  // holds the lock until what a failed run created is gone again
  Created created;
  if (std::string error = MakeFolders(dir, created); !error.empty()) return Fail(error);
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
  const std::filesystem::path ini = dir / kSettingsFile;
  struct stat ini_st;
  const int ini_there = NameExists(ini, &ini_st);
  if (ini_there < 0) return Fail(ini.string() + ": " + SystemMessage(-ini_there));
  // An empty torvex.ini is what an init stopped before writing it leaves.
  const bool ini_written = ini_there > 0 && !(S_ISREG(ini_st.st_mode) && ini_st.st_size == 0);
  std::string finishing;
  if (std::string refusal = MayWriteRecord(dir, ini_written, finishing); !refusal.empty()) {
    return Fail(refusal);
  }
  // An archive left there belongs to another record: the new one would take it as its own.
  if (int there = NameExists(dir / kArchiveFile); there != 0) {
    return Fail((dir / kArchiveFile).string() +
                (there < 0 ? ": " + SystemMessage(-there)
                           : " already exists (the archive of another record); init never "
                             "overwrites it"));
  }
  if (!finishing.empty()) std::printf("%s\n", finishing.c_str());
  if (ini_there > 0 && !ini_written && Files().Unlink(ini.c_str()) != 0) {
    return Fail(ini.string() + ": " + SystemMessage(errno));
  }
  return WriteRecord(dir, demo, title, ini_written, steps, record, created);
}

}  // namespace torvex::cli
