// Taking a backup before a save, over the run's spare, and pruning once the save is made.
#include "store/backups/writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "store/backups/folder.h"
#include "store/backups/history.h"
#include "store/backups/names.h"
#include "store/filesystem.h"
#include "store/ownfiles.h"

namespace torvex {

namespace {

// The mode a folder of backups takes: the data folder's, never writable by others.
struct stat FolderLike(const struct stat& data_folder) {
  struct stat like = data_folder;
  like.st_mode = data_folder.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO | S_ISGID) & ~S_IWOTH;
  return like;
}

// The mode a backup's file takes: the file's own, never more than the data folder allows.
struct stat FileLike(const struct stat& file, const struct stat& data_folder) {
  struct stat like = file;
  like.st_mode = file.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO) & ~S_IWOTH &
                 (data_folder.st_mode | S_IRUSR | S_IWUSR);
  like.st_gid = data_folder.st_gid;
  return like;
}

// Gives a folder this process made the owner, group and mode of like, as far as it may.
int MatchFolder(const std::filesystem::path& folder, const struct stat& like) {
  int fd = Files().Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  int err = MatchOwnerAndMode(fd, like);
  if (Files().Close(fd) != 0 && err == 0) err = errno;
  return err;
}

// Makes a folder private first, then gives it its group and mode, whatever the umask.
int MakeFolder(const std::filesystem::path& folder, const struct stat& like) {
  if (Files().Mkdir(folder.c_str(), 0700) != 0) return errno;
  int err = MatchFolder(folder, like);
  if (err != 0) Files().Rmdir(folder.c_str());
  return err;
}

struct stat DataFolderStat(const std::filesystem::path& dir) {
  struct stat st {};
  if (Files().Lstat(dir.c_str(), &st) != 0) {
    BackupFailed(dir.string(), SystemMessage(errno));
  }
  return st;
}

// Makes sure that dir/backups is a folder, creating it when it is missing.
void NeedBackupsFolder(const std::filesystem::path& dir, const struct stat& dir_st) {
  const std::filesystem::path backups = dir / kBackupsFolder;
  struct stat st;
  int there = NameExists(backups, &st);
  if (there < 0) BackupFailed(kBackupsFolder, SystemMessage(-there));
  if (there > 0) {
    if (!S_ISDIR(st.st_mode)) {
      BackupFailed(kBackupsFolder, "is " + KindOfFile(st) +
                                       ", where TORVEX keeps its backups in a folder of that name");
    }
    return;
  }
  if (int err = MakeFolder(backups, FolderLike(dir_st)); err != 0) {
    BackupFailed(kBackupsFolder, SystemMessage(err));
  }
  if (int err = SyncFolder(dir); err != 0) {
    BackupFailed(kBackupsFolder, SystemMessage(err) + " (syncing the data folder)");
  }
}

std::string Padded(int number) {
  std::string text = std::to_string(number);
  return std::string(text.size() < kBackupSequenceDigits ? kBackupSequenceDigits - text.size() : 0,
                     '0') +
         text;
}

// The name for a backup taken at when: the number after every one there (left-over names
// too, so that no name is used twice), and the local time.
std::string FreeName(const std::filesystem::path& backups, std::time_t when) {
  std::vector<std::string> names;
  if (Files().ListFolder(backups.c_str(), names) != 0) {
    BackupFailed(kBackupsFolder, SystemMessage(errno));
  }
  int highest = 0;
  for (std::string name : names) {
    if (IsLeftoverBackupName(name)) name = name.substr(1, name.size() - 5);
    BackupOrder order;
    if (ParseBackupName(name, order)) highest = std::max(highest, order.sequence);
  }
  if (highest >= kMaxBackupSequence) BackupFailed(kBackupsFolder, "too many backups");
  return Padded(highest + 1) + "_" + BackupStamp(when);
}

// Renames a listed backup out of the list first, so that a removal cut short never leaves a
// listed backup with files missing. With spare given and empty, the folder stays under its
// new name for the next backup of the run to write over (spare names it).
void RemoveBackup(const std::filesystem::path& dir, const std::string& name,
                  std::string* spare = nullptr) {
  const std::filesystem::path backups = dir / kBackupsFolder;
  const std::filesystem::path gone = backups / BackupGoneName(name);
  if (Files().Rename((backups / name).c_str(), gone.c_str()) != 0) return;
  if (spare != nullptr && spare->empty()) {
    *spare = BackupGoneName(name);
    return;
  }
  RemoveLeftoverBackup(gone);
}

// Takes a spare (a backup removed earlier in the run, out of the list already) as the folder
// of a new backup at temp: its files are written over, which spares the file system a folder
// and seven files made and removed at every save. Returns the names it holds; nothing when it
// cannot serve, and then it is removed.
std::optional<std::vector<std::string>> TakeSpare(const std::filesystem::path& spare,
                                                  const std::filesystem::path& temp,
                                                  const struct stat& like) {
  std::vector<std::string> names;
  if (Files().ListFolder(spare.c_str(), names) != 0) return std::nullopt;
  if (!std::all_of(names.begin(), names.end(), IsBackupFileName) ||
      Files().Rename(spare.c_str(), temp.c_str()) != 0) {
    RemoveLeftoverBackup(spare);
    return std::nullopt;
  }
  if (MatchFolder(temp, like) != 0) {
    RemoveLeftoverBackup(temp);
    return std::nullopt;
  }
  return names;
}

// Whether a backup holds the five data files, each a plain file of a data file's size: only
// such a one counts among the backups kept.
bool Whole(const std::filesystem::path& folder) {
  return std::all_of(kDataFiles.begin(), kDataFiles.end(), [&](const DataFileSpec& spec) {
    struct stat st;
    return NameExists(folder / spec.name, &st) == 1 && S_ISREG(st.st_mode) &&
           st.st_size == off_t{kHeaderSize} + spec.length;
  });
}

// Keeps every backup that a possible undo or redo still needs (those of the newest keep
// changes not undone and of every undone change, by the history their change lines tell),
// then, while fewer than keep are kept, the newest of the others; and every one that is not
// whole or whose change line cannot be read (it is reported by the listing, never removed
// without a word). Never one of kept_ones. known, when given, holds what the run already knows
// of each backup and learns the rest.
void Prune(const std::filesystem::path& dir, int keep, const std::set<std::string>& kept_ones,
           std::map<std::string, bool>* seen = nullptr, std::string* spare = nullptr,
           std::map<std::string, KnownBackup>* known = nullptr) {
  std::vector<std::string> names;
  try {
    names = ListBackupsKnown(dir, seen);
  } catch (const LoadError&) {
    return;  // tried again after the next save
  }
  std::map<std::string, bool> scratch_seen;
  std::map<std::string, bool>& whole = seen != nullptr ? *seen : scratch_seen;
  const std::filesystem::path backups = dir / kBackupsFolder;
  int wholes = 0;
  for (const std::string& name : names) {
    auto [it, added] = whole.try_emplace(name, false);
    if (added) it->second = Whole(backups / name);
    wholes += it->second ? 1 : 0;
  }
  // Nothing to remove: no change line needs reading.
  if (wholes <= keep) return;
  std::map<std::string, KnownBackup> scratch;
  std::map<std::string, KnownBackup>& about = known != nullptr ? *known : scratch;
  std::vector<HistoryEvent> events;  // oldest first
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    auto [it, added] = about.try_emplace(*name);
    if (added) it->second = {whole.at(*name), ReadBackupChange(dir, *name)};
    if (it->second.whole) events.emplace_back(*name, it->second.change);
  }
  // A change line says the record the backup holds: one the same as the next backup's holds
  // a change that was never made.
  const auto never_made = [&](size_t i) {
    const RecordSums& before = events[i].second.before;
    return i + 1 < events.size() && !before.empty() && before == events[i + 1].second.before;
  };
  std::set<std::string> kept = NeededBackups(ReplayHistory(events, never_made), keep);
  kept.insert(kept_ones.begin(), kept_ones.end());
  int count = 0;
  for (const auto& [name, event] : events) count += kept.count(name) > 0 ? 1 : 0;
  for (const std::string& name : names) {
    const KnownBackup& k = about.at(name);
    if (!k.whole || !k.change.fault.empty() || kept.count(name) > 0) continue;
    if (count < keep) {
      ++count;
      continue;
    }
    RemoveBackup(dir, name, spare);
    about.erase(name);
    whole.erase(name);
  }
}

// One line of words: a line break or another control code would split change.txt.
std::string OneLine(const std::string& words) {
  std::string line;
  for (char c : words) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
  return line;
}

// The record as the save of images leaves it.
RecordImage ImageAfter(RecordImage image, const std::vector<FileImage>& images,
                       const SaveNote& note) {
  for (const FileImage& saved : images) {
    if (saved.file == DataFile::kArchive || saved.file == DataFile::kTrades) {
      (saved.file == DataFile::kArchive ? image.archive : image.trades) = saved.bytes;
      continue;
    }
    auto it = std::find_if(image.data.begin(), image.data.end(),
                           [&](const FileImage& f) { return f.file == saved.file; });
    if (it != image.data.end()) {
      it->bytes = saved.bytes;
    } else {
      image.data.push_back(saved);
    }
  }
  if (note.drop_archive) image.archive.reset();
  if (note.drop_trades) image.trades.reset();
  return image;
}

// change.txt: the kind of the change and its words; for an undo or a redo the change it takes
// back or puts back; the files the backup could not keep; and, file by file, the record the
// backup holds and the one the save leaves.
std::string ChangeText(const SaveNote& note, const std::vector<OriginalFile>& originals,
                       const RecordImage& after) {
  const char* kind = note.kind == SaveNote::Kind::kUndo   ? "undo"
                     : note.kind == SaveNote::Kind::kRedo ? "redo"
                                                          : "change";
  std::string text = std::string(kChangeHeader) + "\n";
  text += std::string("kind ") + kind + "\n";
  if (note.target > 0) text += "target " + std::to_string(note.target) + "\n";
  text += "words " + OneLine(note.words.empty() ? "a change" : note.words) + "\n";
  if (!note.change.empty()) text += "change " + OneLine(note.change) + "\n";
  for (const OriginalFile& o : originals) {
    if (!o.missing.empty()) text += "not kept " + o.name + " " + OneLine(o.missing) + "\n";
  }
  for (const auto& [name, sum] : SumsOf(ImageOfOriginals(originals))) {
    text += "before " + name + " " + sum + "\n";
  }
  for (const auto& [name, sum] : SumsOf(after)) text += "after " + name + " " + sum + "\n";
  return text;
}

// A file of a backup: its name, its bytes, and the owner, group and mode it takes.
struct BackupFile {
  std::string name;
  const std::vector<uint8_t>* bytes;
  struct stat like;
};

// The files of a backup: each original that is there, then change.txt (change_bytes) with the
// mode of the last of them.
std::vector<BackupFile> FilesOfBackup(const std::vector<OriginalFile>& originals,
                                      const std::vector<uint8_t>& change_bytes,
                                      const struct stat& dir_st) {
  std::vector<BackupFile> files;
  struct stat change_like = dir_st;
  change_like.st_mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
  for (const OriginalFile& o : originals) {
    if (!o.there) continue;
    files.push_back({o.name, &o.bytes, FileLike(o.st, dir_st)});
    change_like = files.back().like;
  }
  files.push_back({kChangeFile, &change_bytes, change_like});
  return files;
}

// How the writing of a backup's files stands: the first error and the file it met, the
// descriptor of each file written (synced and closed at the end), and whether a name in the
// folder was made or removed.
struct Writing {
  explicit Writing(size_t files) : fds(files, -1) {}
  int err = 0;
  std::string failed;
  bool names_changed = false;
  std::vector<int> fds;
};

// Writes each file over its namesake in temp, or anew where temp has none or it cannot be
// written over, until one fails. The names written come off left.
void WriteEach(const std::filesystem::path& temp, const std::vector<BackupFile>& files,
               std::set<std::string>& left, Writing& w) {
  for (size_t i = 0; i < files.size() && w.err == 0; ++i) {
    const std::filesystem::path path = temp / files[i].name;
    w.failed = files[i].name;
    // A file written over is synced below; one that held the bytes already (no descriptor)
    // was synced when its backup was made.
    w.err = left.erase(files[i].name) > 0
                ? RewriteFileLike(path, *files[i].bytes, files[i].like, w.fds[i])
                : ENOENT;
    // What cannot be written over (or is not there) is made anew.
    if (w.err != 0 && (w.err == ENOENT || Files().Unlink(path.c_str()) == 0)) {
      w.err = WriteNewFileLike(path, *files[i].bytes, files[i].like, w.fds[i]);
      w.names_changed = true;
    }
  }
}

// Removes a spare's file that this backup has not (the archive of a record without one).
void RemoveTheRest(const std::filesystem::path& temp, const std::set<std::string>& left,
                   Writing& w) {
  for (auto name = left.begin(); name != left.end() && w.err == 0; ++name) {
    w.failed = *name;
    if (Files().Unlink((temp / *name).c_str()) != 0) w.err = errno;
    w.names_changed = true;
  }
}

// Syncs and closes the files written, their writeback started together first; after an error
// only closes them.
void SyncAndCloseEach(const std::vector<BackupFile>& files, Writing& w) {
  if (w.err == 0) {
    for (int fd : w.fds) {
      if (fd >= 0) Files().StartWriteback(fd);
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (w.fds[i] < 0) continue;
    int closed = w.err == 0 ? SyncAndClose(w.fds[i]) : Files().Close(w.fds[i]);
    if (w.err == 0 && closed != 0) {
      w.err = closed;
      w.failed = files[i].name;
    }
  }
}

// Writes the files, then syncs them, which is quicker than each in turn. present: the names
// temp holds already (a spare's), written over or removed.
// Returns whether a name in temp was made or removed (then temp is to be synced).
bool WriteFiles(const std::filesystem::path& temp, const std::string& shown,
                const std::vector<OriginalFile>& originals, const std::string& change,
                const struct stat& dir_st, const std::vector<std::string>& present) {
  const std::vector<uint8_t> change_bytes(change.begin(), change.end());
  const std::vector<BackupFile> files = FilesOfBackup(originals, change_bytes, dir_st);
  Writing w(files.size());
  std::set<std::string> left(present.begin(), present.end());
  WriteEach(temp, files, left, w);
  RemoveTheRest(temp, left, w);
  SyncAndCloseEach(files, w);
  if (w.err != 0) {
    RemoveLeftoverBackup(temp);
    BackupFailed(shown + "/" + w.failed, SystemMessage(w.err));
  }
  return w.names_changed;
}

// Writes a backup of originals, whole or not at all, over the spare where one is named;
// returns its name. Nothing is pruned.
std::string WriteBackupOnce(const std::filesystem::path& dir,
                            const std::vector<OriginalFile>& originals, const std::string& change,
                            std::time_t when, const std::string& spare) {
  const struct stat dir_st = DataFolderStat(dir);
  NeedBackupsFolder(dir, dir_st);
  const std::filesystem::path backups = dir / kBackupsFolder;
  const std::string name = FreeName(backups, when);
  const std::filesystem::path temp = backups / BackupTempName(name);
  const std::string shown = InBackupsFolder(BackupTempName(name));
  std::optional<std::vector<std::string>> present;
  if (!spare.empty()) present = TakeSpare(backups / spare, temp, FolderLike(dir_st));
  if (!present) {
    if (int err = MakeFolder(temp, FolderLike(dir_st)); err != 0) {
      BackupFailed(shown, SystemMessage(err));
    }
    present.emplace();
  }
  // A spare whose files were all written over holds the names it held, synced before.
  const bool made_names = WriteFiles(temp, shown, originals, change, dir_st, *present);
  if (int err = made_names ? SyncFolder(temp) : 0; err != 0) {
    RemoveLeftoverBackup(temp);
    BackupFailed(shown, SystemMessage(err));
  }
  if (Files().Rename(temp.c_str(), (backups / name).c_str()) != 0) {
    int err = errno;
    RemoveLeftoverBackup(temp);
    BackupFailed(shown, SystemMessage(err));
  }
  // Whole and listed from here on; the change waits until the backup is sure to stay.
  if (int err = SyncFolder(backups); err != 0) {
    RemoveBackup(dir, name);
    BackupFailed(InBackupsFolder(name), SystemMessage(err) + " (syncing the backups folder)");
  }
  return name;
}

// The same, taking the run's spare when it has one (spare is "" afterwards); a spare that will
// not serve (something in it that cannot be written over) gives way to a folder of its own.
std::string WriteBackup(const std::filesystem::path& dir,
                        const std::vector<OriginalFile>& originals, const std::string& change,
                        std::time_t when, std::string* spare = nullptr) {
  if (spare != nullptr && !spare->empty()) {
    const std::string taken = std::exchange(*spare, "");
    try {
      return WriteBackupOnce(dir, originals, change, when, taken);
    } catch (const SaveError&) {
      // Tried once more below, as every backup is first made.
    }
  }
  return WriteBackupOnce(dir, originals, change, when, "");
}

BackupRun* current_run = nullptr;

}  // namespace

std::string TakeBackup(const std::filesystem::path& dir, int keep, std::time_t when,
                       const SaveNote& note) {
  const std::vector<OriginalFile> originals = ReadOriginals(dir, false);
  // Taken alone, the backup's save is not known: the record it leaves is the one it holds.
  std::string name =
      WriteBackup(dir, originals, ChangeText(note, originals, ImageOfOriginals(originals)), when);
  Prune(dir, keep, {name});
  return name;
}

BackupRun::BackupRun(std::filesystem::path dir, int keep)
    : dir_(std::move(dir)), keep_(keep), previous_(current_run) {
  current_run = this;
}

BackupRun::~BackupRun() {
  current_run = previous_;
  if (spare_.empty()) return;
  try {
    RemoveLeftoverBackup(dir_ / kBackupsFolder / spare_);
  } catch (...) {
    // What is left is removed by the recovery of the next start, without a word.
  }
}

BackupRun* CurrentBackupRun() { return current_run; }

std::string BackupRun::BeforeSave(const std::filesystem::path& dir,
                                  const std::vector<FileImage>& images, const SaveNote& note) {
  if (keep_ <= 0) return "";
  if (dir.lexically_normal() != dir_.lexically_normal()) return "";
  // A restore, an undo or a redo replaces files that may be missing or damaged: its backup
  // keeps what can be kept and says what it could not.
  const bool puts_back = !note.source.empty();
  std::vector<OriginalFile> originals = ReadOriginals(dir_, puts_back);
  // A save that writes the bytes already there changes nothing and needs no backup.
  const bool changes = std::any_of(images.begin(), images.end(), [&](const FileImage& image) {
    for (size_t i = 0; i < kDataFiles.size(); ++i) {
      if (kDataFiles[i].file == image.file) {
        return !originals[i].there || image.bytes != originals[i].bytes;
      }
    }
    // The archive and the trades come after the five among the originals.
    if (!IsTextFile(image.file)) return true;
    const OriginalFile& text =
        originals[image.file == DataFile::kArchive ? kArchiveOriginal : kTradesOriginal];
    return !text.there || image.bytes != text.bytes;
  });
  if (!changes) return "";
  const RecordImage after = ImageAfter(ImageOfOriginals(originals), images, note);
  taken_ =
      WriteBackup(dir_, originals, ChangeText(note, originals, after), std::time(nullptr), &spare_);
  return taken_;
}

void BackupRun::AfterSave(const std::string& taken, const SaveNote& note,
                          std::optional<SaveError::Outcome> failure) {
  if (!failure) {
    std::set<std::string> kept_ones{taken};
    if (!note.source.empty()) kept_ones.insert(note.source);
    Prune(dir_, keep_, kept_ones, &seen_, &spare_, &known_);
  } else if (*failure == SaveError::Outcome::kNotMade) {
    RemoveBackup(dir_, taken);
    seen_.erase(taken);
    known_.erase(taken);
    if (taken_ == taken) taken_.clear();
  }
}

}  // namespace torvex
