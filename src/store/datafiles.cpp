// Reading and writing the five data files; every system call goes through Files().
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "store/archive.h"
#include "store/backups/writer.h"
#include "store/contentcheck.h"
#include "store/filesystem.h"
#include "store/recovery.h"
#include "store/store.h"
#include "store/trades.h"

namespace torvex {

std::vector<uint8_t> EncodeFile(const Store& store, DataFile file) {
  if (file == DataFile::kArchive) return ArchiveImage(store);
  if (file == DataFile::kTrades) return EncodeTrades(store.trades);
  const DataFileSpec& spec = SpecOf(file);
  std::vector<uint8_t> out(kHeaderSize);
  out[0] = kFileMarker;
  WriteU16(&out[1], store.segments[static_cast<int>(file)]);
  WriteU16(&out[3], spec.offset);
  WriteU16(&out[5], spec.length);
  std::vector<uint8_t> table = EncodeTable(store, file);
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

std::vector<uint8_t> ReadDataFile(const std::filesystem::path& dir, DataFile file) {
  const DataFileSpec& spec = SpecOf(file);
  // Never read more than a valid file can hold (plus one byte to tell it is too long).
  const size_t valid = size_t{kHeaderSize} + spec.length;
  std::vector<uint8_t> image;
  struct stat st;
  int err = ReadPlainFile(dir / spec.name, valid + 1, image, st);
  if (err == ENOENT) throw LoadError(spec.name, "File not found");
  if (err == ELOOP) {
    throw LoadError(spec.name,
                    "is a symbolic link; TORVEX keeps its data files as plain files in the data "
                    "folder (put the file itself in place of the link)");
  }
  if (err == kNotPlainFile)
    throw LoadError(spec.name, "is " + KindOfFile(st) + ", not a data file");
  if (err != 0) throw LoadError(spec.name, SystemMessage(err));
  if (image.size() > valid) {
    throw LoadError(spec.name, "the file has " + std::to_string(st.st_size) + " bytes, " +
                                   std::to_string(valid) + " expected");
  }
  return image;
}

namespace {

// The whole load into a store of its own, so that a fault leaves the caller's as it was.
Store LoadedRecord(const std::filesystem::path& dir, bool with_archive) {
  Store loaded;
  loaded.dir = dir;
  for (const DataFileSpec& spec : kDataFiles) {
    LoadFileImage(loaded, spec.file, ReadDataFile(dir, spec.file));
  }
  CheckContents(loaded);
  loaded.BuildDisplayOrder();
  if (with_archive) LoadArchive(loaded);
  LoadTrades(loaded);
  return loaded;
}

}  // namespace

void LoadAllFiles(Store& store) { store = LoadedRecord(store.dir, true); }

void LoadDataFiles(Store& store) { store = LoadedRecord(store.dir, false); }

namespace {

constexpr const char* kNotMadeText =
    " The change was not made: the record on disk is the one from before the change.";
constexpr const char* kAtNextStartText =
    " The change is recorded and will be completed at the next start of TORVEX.";
constexpr const char* kUncertainText =
    " The next start of TORVEX completes the change or undoes it whole; no file is left half "
    "old and half new.";
constexpr const char* kUnsyncedText =
    " The change is written, but the folder could not be synced: after a system crash the file "
    "may be the one from before the change.";
// The renames of a commit were synced; only the removal of its record was not.
constexpr const char* kCompleteText =
    " The change is complete and on disk; only the removal of its commit record could not be "
    "confirmed, so a start after a system crash may report the change as completed.";

[[noreturn]] void Fail(const std::string& name, const std::string& reason,
                       SaveError::Outcome outcome, const char* what = nullptr) {
  if (what == nullptr) {
    what = outcome == SaveError::Outcome::kNotMade       ? kNotMadeText
           : outcome == SaveError::Outcome::kAtNextStart ? kAtNextStartText
                                                         : kUnsyncedText;
  }
  throw SaveError(name + ": " + reason + "." + what, outcome, name + ": " + reason);
}

std::string FolderReason(int err) { return SystemMessage(err) + " (syncing the data folder)"; }

// Signals that would end the program wait until a save is over.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t block;
    sigemptyset(&block);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &old_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Creates a new file that can never be a link or a file that was there: a stale one is
// removed by name first. Returns the descriptor, or -1 with errno.
int CreateFresh(const std::filesystem::path& path, mode_t mode) {
  if (Files().Unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
  return Files().Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

// Writes, syncs and closes; returns 0 or the first errno.
int FinishFile(int fd, const uint8_t* data, size_t size) {
  int err = WriteAll(fd, data, size);
  if (err == 0 && Files().Fsync(fd) != 0) err = errno;
  if (Files().Close(fd) != 0 && err == 0) err = errno;
  return err;
}

// What a file that the record did not have takes (the first archive.csv, say): the mode, owner
// and group of the record's other files. A new record has none yet: then the mode that the
// umask gave the new file at fd, in the folder's group (never writable by others either way).
// Returns 0 or the errno.
int NewFileLike(const std::filesystem::path& dir, DataFile file, int fd, struct stat& like) {
  for (const DataFileSpec& spec : kDataFiles) {
    if (spec.file == file) continue;
    const int there = NameExists(dir / spec.name, &like);
    if (there < 0) return -there;
    if (there == 1 && S_ISREG(like.st_mode)) return 0;
  }
  struct stat folder;
  if (Files().Fstat(fd, &like) != 0 || Files().Lstat(dir.c_str(), &folder) != 0) return errno;
  like.st_gid = folder.st_gid;
  return 0;
}

// Writes the temporary of one file beside its target with the target's mode, owner and group.
// On failure throws (the change not made); created tells whether the temporary was created.
// A restore may replace a symbolic link that stands where a data file belongs (the link
// itself, never what it points to): puts_back.
void WriteTemp(const std::filesystem::path& dir, DataFile file, const std::vector<uint8_t>& bytes,
               bool puts_back, bool& created) {
  const char* name = SpecOf(file).name;
  struct stat target;
  int exists = NameExists(dir / name, &target);
  if (exists < 0) Fail(name, SystemMessage(-exists), SaveError::Outcome::kNotMade);
  if (exists > 0 && puts_back && S_ISLNK(target.st_mode)) exists = 0;
  if (exists > 0 && !S_ISREG(target.st_mode)) {
    Fail(name, "is " + KindOfFile(target) + " now, which TORVEX does not replace",
         SaveError::Outcome::kNotMade);
  }
  // A rename could replace a file that the user may not write; the save keeps off it, as
  // writing the file itself would, and as the notice at start has said.
  if (exists > 0 && Files().Access((dir / name).c_str(), W_OK) != 0) {
    Fail(name, SystemMessage(errno), SaveError::Outcome::kNotMade);
  }
  // Private until it has the target's mode; a new file starts from what the umask gives.
  int fd = CreateFresh(TempPathFor(dir, file), exists > 0 ? 0600 : 0666);
  if (fd < 0) Fail(name, SystemMessage(errno), SaveError::Outcome::kNotMade);
  created = true;
  int err = exists > 0 ? 0 : NewFileLike(dir, file, fd, target);
  // Writable by others it never is, whatever an earlier copy of the file allowed.
  target.st_mode &= ~S_IWOTH;
  if (err == 0) err = MatchOwnerAndMode(fd, target);
  if (err != 0) {
    Files().Close(fd);
  } else {
    err = FinishFile(fd, bytes.data(), bytes.size());
  }
  if (err != 0) Fail(name, SystemMessage(err), SaveError::Outcome::kNotMade);
}

void RemoveQuietly(const std::filesystem::path& path) { Files().Unlink(path.c_str()); }

void SaveOne(const std::filesystem::path& dir, const FileImage& image, bool puts_back) {
  const char* name = SpecOf(image.file).name;
  std::filesystem::path temp = TempPathFor(dir, image.file);
  bool created = false;
  try {
    WriteTemp(dir, image.file, image.bytes, puts_back, created);
  } catch (const SaveError&) {
    if (created) RemoveQuietly(temp);
    throw;
  }
  if (Files().Rename(temp.c_str(), (dir / name).c_str()) != 0) {
    int err = errno;
    RemoveQuietly(temp);
    Fail(name, SystemMessage(err), SaveError::Outcome::kNotMade);
  }
  if (int err = SyncFolder(dir); err != 0) {
    Fail(name, FolderReason(err), SaveError::Outcome::kUnsynced);
  }
}

// The commit is on disk: from here on a failure leaves it for the next start to finish. The
// kept files go before the record, so that a record always has what it lists.
void FinishCommit(const std::filesystem::path& dir, const std::vector<DataFile>& files,
                  const std::vector<DataFile>& kept) {
  const std::filesystem::path record = dir / kCommitRecordName;
  for (DataFile f : files) {
    if (Files().Rename(TempPathFor(dir, f).c_str(), (dir / SpecOf(f).name).c_str()) != 0) {
      Fail(SpecOf(f).name, SystemMessage(errno), SaveError::Outcome::kAtNextStart);
    }
  }
  const char* last = SpecOf(files.back()).name;
  if (int err = SyncFolder(dir); err != 0) {
    Fail(last, FolderReason(err), SaveError::Outcome::kAtNextStart);
  }
  for (DataFile f : kept) {
    if (Files().Unlink(KeptPathFor(dir, f).c_str()) != 0 && errno != ENOENT) {
      Fail(SpecOf(f).name, SystemMessage(errno) + " (removing " + KeptNameFor(f) + ")",
           SaveError::Outcome::kAtNextStart);
    }
  }
  if (Files().Unlink(record.c_str()) != 0) {
    Fail(kCommitRecordName, SystemMessage(errno), SaveError::Outcome::kAtNextStart);
  }
  if (int err = SyncFolder(dir); err != 0) {
    Fail(kCommitRecordName, FolderReason(err), SaveError::Outcome::kUnsynced, kCompleteText);
  }
}

// How much of a file to read to know all of it (one byte more tells that it grew meanwhile).
size_t WholeFile(const struct stat& st) {
  return static_cast<size_t>(std::min<off_t>(st.st_size, kKeptLimit)) + 1;
}

// A copy of the file a commit replaces, where the file system has no hard links.
int CopyOld(const std::filesystem::path& target, const std::filesystem::path& kept, size_t limit,
            std::vector<uint8_t>& bytes, bool& made) {
  struct stat st;
  int err = ReadPlainFile(target, limit, bytes, st);
  if (err != 0) return err == kNotPlainFile ? EINVAL : err;
  int fd = CreateFresh(kept, 0600);
  if (fd < 0) return errno;
  made = true;
  if ((err = MatchOwnerAndMode(fd, st)) != 0) {
    Files().Close(fd);
    return err;
  }
  return FinishFile(fd, bytes.data(), bytes.size());
}

// Keeps the file that a commit replaces under its kept name until the commit is over, so that
// a commit that cannot be completed can still be undone, and notes its size and checksum in
// the entry. made tells whether the kept name was created. Returns 0 or the errno.
int KeepOld(const std::filesystem::path& dir, DataFile file, CommitEntry& entry, bool& made) {
  const std::filesystem::path target = dir / SpecOf(file).name;
  const std::filesystem::path kept = KeptPathFor(dir, file);
  entry.old = CommitEntry::Old::kNone;
  struct stat st;
  int exists = NameExists(target, &st);
  if (exists <= 0) return -exists;
  // A link that a restore replaces is no data file: there is nothing of the record to keep.
  if (S_ISLNK(st.st_mode)) return 0;
  if (Files().Unlink(kept.c_str()) != 0 && errno != ENOENT) return errno;
  std::vector<uint8_t> bytes;
  if (Files().Link(target.c_str(), kept.c_str()) == 0) {
    made = true;
    int err = ReadPlainFile(kept, WholeFile(st), bytes, st);
    if (err != 0) return err == kNotPlainFile ? EINVAL : err;
  } else if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK || errno == EXDEV) {
    if (int err = CopyOld(target, kept, WholeFile(st), bytes, made); err != 0) return err;
  } else {
    return errno;
  }
  // Larger than it was a moment ago, or than any data file: not one the record can list.
  if (bytes.size() >= WholeFile(st) || bytes.size() > kKeptLimit) return EFBIG;
  entry.old = CommitEntry::Old::kKept;
  entry.old_size = static_cast<uint32_t>(bytes.size());
  entry.old_crc = Crc32(bytes.data(), bytes.size());
  return 0;
}

void SaveCommit(const std::filesystem::path& dir, const std::vector<FileImage>& images,
                bool puts_back) {
  std::vector<DataFile> files;
  for (const FileImage& image : images) files.push_back(image.file);
  const std::filesystem::path record = dir / kCommitRecordName;
  std::vector<DataFile> created, kept;
  bool record_created = false;
  // Before the record is complete and synced, a failure leaves the old files standing.
  auto undo = [&] {
    if (record_created && Files().Unlink(record.c_str()) != 0 && errno != ENOENT) {
      // The record may be complete: leave the temporaries for the next start to judge.
      return false;
    }
    for (DataFile f : created) RemoveQuietly(TempPathFor(dir, f));
    for (DataFile f : kept) RemoveQuietly(KeptPathFor(dir, f));
    return true;
  };
  auto fail_before = [&](const std::string& name, const std::string& reason) {
    bool undone = undo();
    Fail(name, reason, undone ? SaveError::Outcome::kNotMade : SaveError::Outcome::kAtNextStart,
         undone ? kNotMadeText : kUncertainText);
  };

  std::vector<CommitEntry> entries;
  for (const FileImage& image : images) {
    const DataFile f = image.file;
    const std::vector<uint8_t>& bytes = image.bytes;
    bool made = false;
    try {
      WriteTemp(dir, f, bytes, puts_back, made);
    } catch (const SaveError&) {
      if (made) created.push_back(f);
      undo();
      throw;
    }
    created.push_back(f);
    CommitEntry entry{f, static_cast<uint32_t>(bytes.size()), Crc32(bytes.data(), bytes.size())};
    made = false;
    int err = KeepOld(dir, f, entry, made);
    if (made) kept.push_back(f);
    if (err != 0) fail_before(SpecOf(f).name, SystemMessage(err));
    entries.push_back(entry);
  }
  std::string text = EncodeCommitRecord(entries);
  int fd = CreateFresh(record, 0600);
  if (fd < 0) fail_before(kCommitRecordName, SystemMessage(errno));
  record_created = true;
  if (int err = FinishFile(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
    fail_before(kCommitRecordName, SystemMessage(err));
  }
  if (int err = SyncFolder(dir); err != 0) fail_before(kCommitRecordName, FolderReason(err));
  FinishCommit(dir, files, kept);
}

// A put-back of a record that had no archive (or no trades) writes it empty in the commit (a
// commit replaces files and removes none), then removes it: only as the commit wrote it, never
// one that holds anything.
void RemoveEmptyFile(const std::filesystem::path& dir, const DataFileSpec& spec,
                     const std::vector<uint8_t>& empty) {
  const std::filesystem::path path = dir / spec.name;
  std::vector<uint8_t> bytes;
  struct stat st;
  int err = ReadPlainFile(path, empty.size() + 1, bytes, st);
  if (err != 0 || bytes != empty) return;
  if (Files().Unlink(path.c_str()) != 0 && errno != ENOENT) err = errno;
  if (err == 0) err = SyncFolder(dir);
  if (err != 0) {
    throw SaveError(std::string(spec.name) + ": " + SystemMessage(err) +
                        ". The change is complete; only the empty " + spec.name +
                        " that the record put back did not have may still be there (it holds "
                        "nothing and reads as none).",
                    SaveError::Outcome::kUnsynced);
  }
}

}  // namespace

void SaveFiles(const Store& store, std::initializer_list<DataFile> files, const SaveNote& note) {
  SaveFileList(store, std::vector<DataFile>(files), note);
}

void SaveFileList(const Store& store, const std::vector<DataFile>& list, const SaveNote& note) {
  std::vector<FileImage> images;
  for (DataFile f : list) images.push_back({f, EncodeFile(store, f)});
  SaveImages(store.dir, images, note);
}

void SaveImages(const std::filesystem::path& dir, const std::vector<FileImage>& images,
                const SaveNote& note) {
  if (images.empty()) return;
  SignalsHeld held;
  const char* first = SpecOf(images.front().file).name;
  // A commit that failed after its record was complete must be finished by a start before
  // anything else is written, or a later save could overwrite one of its temporaries.
  const std::filesystem::path record = dir / kCommitRecordName;
  struct stat st;
  if (int there = NameExists(record, &st); there != 0) {
    Fail(first,
         there < 0 ? SystemMessage(-there)
         : !S_ISREG(st.st_mode)
             ? std::string(kCommitRecordName) + " is " + KindOfFile(st) +
                   ", which TORVEX did not make; remove it or give it another name"
             : std::string("an earlier save is not finished (") + kCommitRecordName +
                   "); start TORVEX again to finish it",
         SaveError::Outcome::kNotMade);
  }
  // A change is preceded by a backup of the record as it stands; the oldest backups go only
  // once the change is saved, and a change that was not made takes its backup with it.
  BackupRun* run = CurrentBackupRun();
  const std::string taken = run != nullptr ? run->BeforeSave(dir, images, note) : "";
  try {
    if (images.size() == 1) {
      SaveOne(dir, images.front(), !note.source.empty());
    } else {
      SaveCommit(dir, images, !note.source.empty());
    }
  } catch (const SaveError& e) {
    if (!taken.empty()) run->AfterSave(taken, note, e.outcome());
    throw;
  }
  if (!taken.empty()) run->AfterSave(taken, note, std::nullopt);
  if (note.drop_archive) RemoveEmptyFile(dir, kArchiveSpec, EncodeArchive(Archive{}));
  if (note.drop_trades) RemoveEmptyFile(dir, kTradesSpec, EncodeTrades({}));
}

std::string UnwritableNotice(const std::filesystem::path& dir) {
  const std::string tail = ". You can look at everything, but no change can be saved.";
  if (Files().Access(dir.c_str(), W_OK) != 0) {
    return "This folder cannot be written (" + SystemMessage(errno) + ")" + tail;
  }
  std::vector<std::string> names;
  int err = 0;
  for (const DataFileSpec& spec : kDataFiles) {
    if (Files().Access((dir / spec.name).c_str(), W_OK) != 0) {
      if (err == 0) err = errno;
      names.push_back(spec.name);
    }
  }
  if (names.empty()) return "";
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += names[i];
  }
  return list + " cannot" + " be written (" + SystemMessage(err) + ")" + tail;
}

namespace {

std::string Kilobytes(uint64_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KB"; }

}  // namespace

std::string LowSpaceNotice(const std::filesystem::path& dir, bool backups) {
  uint64_t free_bytes = 0, free_files = 0;
  if (Files().FreeSpace(dir.c_str(), free_bytes, free_files) != 0) return "";
  // Each file in whole blocks, once as the save's new file and once in the backup; then the
  // commit record, the backup's folder and its change.txt.
  constexpr uint64_t kBlock = 4096;
  uint64_t need = 3 * kBlock, files = 3;
  for (const DataFileSpec& spec : kDataFiles) {
    need += (backups ? 2 : 1) * ((kHeaderSize + spec.length + kBlock - 1) / kBlock * kBlock);
    files += backups ? 2 : 1;
  }
  struct stat st;
  if (NameExists(dir / kArchiveSpec.name, &st) == 1 && S_ISREG(st.st_mode)) {
    need +=
        (backups ? 2 : 1) * ((static_cast<uint64_t>(st.st_size) + kBlock - 1) / kBlock * kBlock);
    files += backups ? 2 : 1;
  }
  if (free_bytes >= need && free_files >= files) return "";
  return "The disk has " +
         (free_bytes < need ? Kilobytes(free_bytes) + " free" : "no room for new files") +
         ", less than a change and " + (backups ? "its backup need" : "its new files need") + " (" +
         Kilobytes(need) +
         "): no change can be saved until there is room. You can look at "
         "everything.";
}

}  // namespace torvex
