#include "store/ownfiles.h"

#include <sys/stat.h>

#include <optional>

#include "store/store.h"

namespace torvex {

namespace {

namespace fs = std::filesystem;

// A file's identity: the same file under every name it has. How many names it has, and
// whether it is a folder, tell whether it can be another name of a file at all.
struct Identity {
  dev_t dev;
  ino_t ino;
  nlink_t links = 1;
  bool folder = false;
  bool operator==(const Identity& other) const { return dev == other.dev && ino == other.ino; }
};

std::optional<Identity> IdentityOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino, st.st_nlink, S_ISDIR(st.st_mode)};
}

// Whether a file with this identity may also be known by another name, on the device given: a
// file of a single name, or a folder (which has no second name), is only what its own path
// says it is, and that is looked at by name.
bool MayHaveAnotherName(const Identity& file, dev_t device) {
  return !file.folder && file.links > 1 && file.dev == device;
}

// The path with the links of its last part followed, a link that points nowhere included:
// what gets created through it is its target.
fs::path FollowLinks(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
    fs::path target = fs::read_symlink(path, ec);
    if (ec) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

// Whether folder, or a folder that holds it at any depth, is the one given.
bool WithinFolder(const fs::path& folder, const Identity& outer) {
  std::error_code ec;
  fs::path at = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) return false;
  while (true) {
    if (IdentityOf(at) == outer) return true;
    if (at == at.parent_path() || at.empty()) return false;
    at = at.parent_path();
  }
}

// Whether a file in the backups folder (a copy of the record) is the same file: only asked of
// a file that may have another name there, so that a print file or an output file is not
// compared with each of the hundreds of files the backups hold.
bool IsABackup(const fs::path& backups, const Identity& file) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(backups, ec), end; !ec && it != end; it.increment(ec)) {
    if (IdentityOf(it->path()) == file) return true;
  }
  return false;
}

}  // namespace

std::string TempNameFor(DataFile file) { return std::string(".") + SpecOf(file).name + ".new"; }

std::filesystem::path TempPathFor(const std::filesystem::path& dir, DataFile file) {
  return dir / TempNameFor(file);
}

std::string KeptNameFor(DataFile file) { return std::string(".") + SpecOf(file).name + ".old"; }

std::filesystem::path KeptPathFor(const std::filesystem::path& dir, DataFile file) {
  return dir / KeptNameFor(file);
}

std::vector<std::string> OwnFileNames() {
  std::vector<std::string> names = {kSettingsFile, kCommitRecordName};
  for (const DataFileSpec& spec : kDataFiles) {
    names.push_back(spec.name);
    names.push_back(TempNameFor(spec.file));
    names.push_back(KeptNameFor(spec.file));
  }
  names.push_back(kArchiveFile);
  names.push_back(TempNameFor(DataFile::kArchive));
  names.push_back(KeptNameFor(DataFile::kArchive));
  names.push_back(kTradesFile);
  names.push_back(TempNameFor(DataFile::kTrades));
  names.push_back(KeptNameFor(DataFile::kTrades));
  return names;
}

std::string OwnFileAt(const fs::path& data_dir, const fs::path& path) {
  const std::optional<Identity> folder = IdentityOf(data_dir);
  if (!folder || path.empty()) return "";
  const std::string kBackups = std::string(kBackupsFolder) + "/";
  const std::optional<Identity> backups = IdentityOf(data_dir / kBackupsFolder);
  fs::path target = FollowLinks(path);
  std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") {
    std::error_code ec;
    target = fs::weakly_canonical(fs::absolute(target, ec), ec);
    name = target.filename().string();
  }
  // The file as it is: another name of one of the own files (a file of one name is looked at
  // by its name below).
  if (std::optional<Identity> self = IdentityOf(target)) {
    if (MayHaveAnotherName(*self, folder->dev)) {
      for (const std::string& own : OwnFileNames()) {
        if (IdentityOf(data_dir / own) == self) return own;
      }
    }
    if (backups && (self == backups || (MayHaveAnotherName(*self, backups->dev) &&
                                        IsABackup(data_dir / kBackupsFolder, *self)))) {
      return kBackups;
    }
  }
  // Where it would be created: the folder itself, under an own name, or the backups folder.
  fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  if (IdentityOf(parent) == folder) {
    for (const std::string& own : OwnFileNames()) {
      if (name == own) return own;
    }
    if (name == kBackupsFolder) return kBackups;
  }
  if (backups && WithinFolder(parent, *backups)) return kBackups;
  return "";
}

}  // namespace torvex
