#include "store/recovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "store/backups/names.h"
#include "store/filesystem.h"

namespace torvex {

namespace {

constexpr const char* kFirstHeader = "TORVEX commit 1";  // kept nothing; still read
constexpr const char* kRecordHeader = "TORVEX commit 2";
// A record lists at most the five files; anything longer is not one of ours.
constexpr size_t kRecordLimit = 1024;
// What the user can do, knowing that once the record is gone the next start removes the new
// and the kept files.
constexpr const char* kNothingChanged =
    ". Nothing was changed. Put the files back by hand or from a backup, then remove "
    ".torvex-commit (the next start then removes the .new and .old files)";

// The CRC-32 of a byte in table 0, and in table t of a byte followed by t zero bytes, so that
// eight bytes go in one step (an archive is far larger than a data file).
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (size_t t = 1; t < tables.size(); ++t) {
    for (uint32_t n = 0; n < 256; ++n) {
      const uint32_t c = tables[t - 1][n];
      tables[t][n] = tables[0][c & 0xFF] ^ (c >> 8);
    }
  }
  return tables;
}

std::string Hex8(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

const DataFileSpec* SpecNamed(const std::string& name) {
  for (const DataFileSpec& spec : kDataFiles) {
    if (name == spec.name) return &spec;
  }
  if (name == kArchiveSpec.name) return &kArchiveSpec;
  if (name == kTradesSpec.name) return &kTradesSpec;
  return nullptr;
}

// The files a commit may list: the five, the archive and the trades.
constexpr std::array<DataFileSpec, 7> kCommitFiles{{kDataFiles[0], kDataFiles[1], kDataFiles[2],
                                                    kDataFiles[3], kDataFiles[4], kArchiveSpec,
                                                    kTradesSpec}};

// The largest a file of a commit can be.
uint32_t LargestOf(const DataFileSpec& spec) {
  return IsTextFile(spec.file) ? kKeptLimit : static_cast<uint32_t>(kHeaderSize + spec.length);
}

bool ParseHex8(const std::string& text, uint32_t& value) {
  if (text.size() != 8) return false;
  value = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    value = value << 4 | static_cast<uint32_t>(d);
  }
  return true;
}

// A size as the record writes it: decimal digits, no sign, no leading zero.
bool ParseSize(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 8 || (text[0] == '0' && text.size() > 1)) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return true;
}

[[noreturn]] void CannotFinish(const std::string& name, int err) {
  // A limit of the process met while merely looking says nothing of an interrupted save.
  if (err == EMFILE || err == ENFILE || err == ENOMEM) {
    throw LoadError(name, SystemMessage(err) +
                              " (while looking whether an interrupted save left this file; "
                              "nothing was changed)");
  }
  throw LoadError(name, SystemMessage(err) +
                            " (while finishing a save that was interrupted; TORVEX must be able "
                            "to write in this folder once to finish it)");
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

// One line of a record: "NAME SIZE CRC", then in the current form "none" (there was no file
// to keep) or "kept SIZE CRC" (the file replaced, kept under its kept name).
std::optional<CommitEntry> ParseEntry(const std::string& line, bool first_form) {
  std::istringstream words(line);
  std::string name, size_text, crc_text, old_word, old_size, old_crc, extra;
  if (!(words >> name >> size_text >> crc_text)) return std::nullopt;
  const DataFileSpec* spec = SpecNamed(name);
  if (spec == nullptr) return std::nullopt;
  CommitEntry entry{spec->file, static_cast<uint32_t>(kHeaderSize + spec->length), 0};
  // A data file has its one size; the archive and the trades any up to the limit.
  if (IsTextFile(spec->file)) {
    if (!ParseSize(size_text, entry.size) || entry.size > kKeptLimit) return std::nullopt;
  } else if (size_text != std::to_string(entry.size)) {
    return std::nullopt;
  }
  if (!ParseHex8(crc_text, entry.crc)) return std::nullopt;
  if (!first_form) {
    if (!(words >> old_word)) return std::nullopt;
    if (old_word == "none") {
      entry.old = CommitEntry::Old::kNone;
    } else if (old_word == "kept" && words >> old_size >> old_crc &&
               ParseSize(old_size, entry.old_size) && entry.old_size <= kKeptLimit &&
               ParseHex8(old_crc, entry.old_crc)) {
      entry.old = CommitEntry::Old::kKept;
    } else {
      return std::nullopt;
    }
  }
  if (words >> extra) return std::nullopt;
  return entry;
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
  static const CrcTables t = MakeCrcTables();
  uint32_t c = 0xFFFFFFFFu;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint32_t lo = c ^ (uint32_t{data[i]} | uint32_t{data[i + 1]} << 8 |
                             uint32_t{data[i + 2]} << 16 | uint32_t{data[i + 3]} << 24);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][data[i + 4]] ^ t[2][data[i + 5]] ^ t[1][data[i + 6]] ^ t[0][data[i + 7]];
  }
  for (; i < size; ++i) c = t[0][(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string EncodeCommitRecord(const std::vector<CommitEntry>& entries) {
  const bool first_form = std::all_of(entries.begin(), entries.end(), [](const CommitEntry& e) {
    return e.old == CommitEntry::Old::kUnknown;
  });
  std::string text = std::string(first_form ? kFirstHeader : kRecordHeader) + "\n";
  for (const CommitEntry& e : entries) {
    text += std::string(SpecOf(e.file).name) + " " + std::to_string(e.size) + " " + Hex8(e.crc);
    text += first_form ? std::string("\n")
            : e.old == CommitEntry::Old::kKept
                ? " kept " + std::to_string(e.old_size) + " " + Hex8(e.old_crc) + "\n"
                : std::string(" none\n");
  }
  uint32_t crc = Crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return text + "end " + Hex8(crc) + "\n";
}

std::optional<std::vector<CommitEntry>> ParseCommitRecord(const std::string& text) {
  size_t end = text.rfind("end ");
  if (end == std::string::npos || text.size() != end + 13 || text.back() != '\n') {
    return std::nullopt;
  }
  if (end > 0 && text[end - 1] != '\n') return std::nullopt;
  uint32_t crc;
  if (!ParseHex8(text.substr(end + 4, 8), crc)) return std::nullopt;
  if (Crc32(reinterpret_cast<const uint8_t*>(text.data()), end) != crc) return std::nullopt;

  std::istringstream in(text.substr(0, end));
  std::string line;
  if (!std::getline(in, line) || (line != kRecordHeader && line != kFirstHeader)) {
    return std::nullopt;
  }
  const bool first_form = line == kFirstHeader;
  std::vector<CommitEntry> entries;
  while (std::getline(in, line)) {
    std::optional<CommitEntry> entry = ParseEntry(line, first_form);
    if (!entry) return std::nullopt;
    for (const CommitEntry& e : entries) {
      if (e.file == entry->file) return std::nullopt;
    }
    entries.push_back(*entry);
  }
  if (entries.empty()) return std::nullopt;
  return entries;
}

bool CommitRecordPresent(const std::filesystem::path& dir) {
  return NameExists(dir / kCommitRecordName) != 0;
}

namespace {

// The folder's names, read in one pass, so that recovery looks only at the names of its own
// that are there. When the folder cannot be listed, every name may be there and is looked at.
class FolderNames {
 public:
  // Not listed: every name may be there.
  FolderNames() = default;
  explicit FolderNames(const std::filesystem::path& dir)
      : listed_(Files().ListFolder(dir.c_str(), names_) == 0) {}
  bool MayHave(const std::string& name) const {
    return !listed_ || std::find(names_.begin(), names_.end(), name) != names_.end();
  }

 private:
  std::vector<std::string> names_;
  bool listed_ = false;
};

}  // namespace

bool RecoveryNeeded(const std::filesystem::path& dir) {
  const FolderNames names(dir);
  auto there = [&](const std::string& name) {
    return names.MayHave(name) && NameExists(dir / name) != 0;
  };
  if (there(kCommitRecordName)) return true;
  for (const DataFileSpec& spec : kCommitFiles) {
    if (there(TempNameFor(spec.file)) || there(KeptNameFor(spec.file))) return true;
  }
  // What an interrupted backup left is removed by the first run that may, reader or writer.
  return names.MayHave(kBackupsFolder) && InterruptedBackupsPresent(dir);
}

namespace {

// What a name holds, as far as recovery needs to know.
struct Seen {
  bool there = false;
  bool plain = false;  // a plain file, of this size and checksum
  uint32_t size = 0;
  uint32_t crc = 0;
  bool Holds(uint32_t s, uint32_t c) const { return plain && size == s && crc == c; }
};

Seen Look(const std::filesystem::path& path, uint32_t largest) {
  std::vector<uint8_t> bytes;
  struct stat st;
  int err = ReadPlainFile(path, size_t{largest} + 1, bytes, st);
  if (err == ENOENT) return {};
  if (err == ELOOP || err == kNotPlainFile) return {true, false};
  if (err != 0) CannotFinish(path.filename().string(), err);
  return {true, true, static_cast<uint32_t>(bytes.size()), Crc32(bytes.data(), bytes.size())};
}

// One file of a complete record: its temporary, the file itself and the kept old one.
struct EntryState {
  CommitEntry entry;
  Seen temp, target, kept;

  using Old = CommitEntry::Old;
  const char* Name() const { return SpecOf(entry.file).name; }
  bool TempNew() const { return temp.Holds(entry.size, entry.crc); }
  bool TargetNew() const { return target.Holds(entry.size, entry.crc); }
  bool TargetOld() const {
    if (entry.old == Old::kNone) return !target.there;
    return entry.old == Old::kKept && target.Holds(entry.old_size, entry.old_crc);
  }
  bool KeptOld() const {
    return entry.old == Old::kKept && kept.Holds(entry.old_size, entry.old_crc);
  }
  bool CanGoForward() const { return TempNew() || TargetNew(); }
  bool CanGoBack() const {
    switch (entry.old) {
      case Old::kKept: return TargetOld() || KeptOld();
      case Old::kNone: return TargetOld() || TargetNew();
      case Old::kUnknown: break;
    }
    // Nothing was kept: only a file that was never replaced is the old one. A temporary that
    // is still there was never renamed.
    return temp.there || !TargetNew();
  }
};

std::vector<EntryState> Examine(const std::filesystem::path& dir,
                                const std::vector<CommitEntry>& entries) {
  std::vector<EntryState> states;
  for (const CommitEntry& e : entries) {
    uint32_t largest = std::max(e.size, e.old_size);
    states.push_back(
        {e, Look(TempPathFor(dir, e.file), largest), Look(dir / SpecOf(e.file).name, largest),
         e.old == CommitEntry::Old::kKept ? Look(KeptPathFor(dir, e.file), e.old_size) : Seen{}});
  }
  return states;
}

std::string Missing(const std::string& name, const Seen& seen) {
  return name + (seen.there ? " is damaged" : " is missing");
}
std::string Missing(const char* what, const std::string& name, const Seen& seen) {
  return what + (" (" + name) + ")" + (seen.there ? " is damaged" : " is missing");
}

// Every temporary still to be renamed is renamed; the kept files go before the record does,
// so that a record always has what it needs.
std::string RollForward(const std::filesystem::path& dir, const std::vector<EntryState>& states) {
  for (const EntryState& s : states) {
    if (!s.TempNew()) continue;  // renamed already
    const std::filesystem::path temp = TempPathFor(dir, s.entry.file);
    if (Files().Rename(temp.c_str(), (dir / s.Name()).c_str()) != 0) CannotFinish(s.Name(), errno);
  }
  if (int err = SyncFolder(dir); err != 0) CannotFinish(dir.string(), err);
  for (const EntryState& s : states) {
    const std::filesystem::path kept = KeptPathFor(dir, s.entry.file);
    if (s.kept.there && Files().Unlink(kept.c_str()) != 0 && errno != ENOENT) {
      CannotFinish(kept.filename().string(), errno);
    }
  }
  std::vector<std::string> names;
  for (const EntryState& s : states) names.push_back(s.Name());
  return "A save that was interrupted has been completed: " + JoinNames(names) +
         (names.size() == 1 ? " is" : " are") + " the new version.";
}

// Every file the save replaced gets its kept old one back; a file it created goes.
std::string RollBack(const std::filesystem::path& dir, const std::vector<EntryState>& states) {
  std::vector<std::string> blockers, before, removed;
  for (const EntryState& s : states) {
    if (!s.CanGoForward()) blockers.push_back(Missing(TempNameFor(s.entry.file), s.temp));
    const char* target = s.Name();
    if (s.entry.old == CommitEntry::Old::kNone) {
      if (s.target.there) removed.push_back(target);
    } else {
      before.push_back(target);
    }
    if (s.TargetOld() || s.entry.old == CommitEntry::Old::kUnknown) continue;
    const std::filesystem::path path = dir / target;
    int r = s.KeptOld() ? Files().Rename(KeptPathFor(dir, s.entry.file).c_str(), path.c_str())
                        : Files().Unlink(path.c_str());
    if (r != 0) CannotFinish(target, errno);
  }
  if (int err = SyncFolder(dir); err != 0) CannotFinish(dir.string(), err);
  std::vector<std::string> parts;
  if (!before.empty()) {
    parts.push_back(JoinNames(before) + (before.size() == 1 ? " is the one" : " are the ones") +
                    " from before it");
  }
  if (!removed.empty()) {
    parts.push_back(JoinNames(removed) + ", which it was creating, " +
                    (removed.size() == 1 ? "has" : "have") + " been removed");
  }
  if (parts.empty()) parts.push_back("none of the files it was creating is there");
  std::string what = parts[0] + (parts.size() > 1 ? "; " + parts[1] : "");
  return "A save that was interrupted could not be finished (" + JoinNames(blockers) +
         ") and has been undone: " + what + ".";
}

// What each file of a record that can be neither completed nor undone holds.
[[noreturn]] void Refuse(const std::vector<EntryState>& states) {
  std::vector<std::string> files;
  for (const EntryState& s : states) {
    std::string text = std::string(s.Name()) + (s.TargetNew()     ? " is the new version"
                                                : !s.target.there ? " is missing"
                                                : s.TargetOld()   ? " is the one from before"
                                                                  : " holds neither version");
    if (!s.CanGoForward()) {
      text += ", " + Missing("its new version", TempNameFor(s.entry.file), s.temp);
    }
    if (!s.CanGoBack()) {
      text += s.entry.old == CommitEntry::Old::kKept
                  ? ", " + Missing("the one from before", KeptNameFor(s.entry.file), s.kept)
                  : std::string(", the one from before was not kept");
    }
    files.push_back(text);
  }
  std::string list;
  for (const std::string& f : files) list += (list.empty() ? "" : "; ") + f;
  throw LoadError(
      kCommitRecordName,
      "a save was interrupted and can be neither completed nor undone: " + list + kNothingChanged);
}

// What a file holds, in words: "a whole data file (1459 bytes, newest date 11/30/26)".
std::string Holds(const std::filesystem::path& path, DataFile file) {
  const DataFileSpec& spec = SpecOf(file);
  std::vector<uint8_t> bytes;
  struct stat st;
  int err = ReadPlainFile(path, size_t{LargestOf(spec)} + 1, bytes, st);
  if (err == ENOENT) return "is missing";
  if (err == ELOOP) return "is a symbolic link";
  if (err == kNotPlainFile) return "is " + KindOfFile(st);
  if (err != 0) return "cannot be read (" + SystemMessage(err) + ")";
  const std::string size = std::to_string(st.st_size) + " bytes";
  // When each was written tells most about which one is the newer.
  std::tm local{};
  localtime_r(&st.st_mtime, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  if (IsTextFile(file)) return "holds " + size + " (written " + when + ")";
  Store store;
  try {
    LoadFileImage(store, file, bytes);
  } catch (const LoadError&) {
    return "holds " + size + " that are no whole data file";
  }
  std::string text = "holds a whole data file (" + size;
  if (file == DataFile::kDates) {
    const std::string newest = store.PriceDate(1).date_text.Str();
    text += newest == kEmptyDateMarker ? ", no price date" : ", newest date " + newest;
  }
  return text + ", written " + when + ")";
}

// A kept file that differs from its data file, with no complete record to say which save it
// belongs to: either may be the right one, so neither is touched.
[[noreturn]] void RefuseDiffering(const std::filesystem::path& dir,
                                  const std::vector<DataFile>& differing, const std::string& why) {
  std::vector<std::string> files;
  for (DataFile f : differing) {
    files.push_back(std::string(SpecOf(f).name) + " " + Holds(dir / SpecOf(f).name, f) + ", " +
                    KeptNameFor(f) + " (the copy a save keeps of the file it replaces) " +
                    Holds(KeptPathFor(dir, f), f));
  }
  std::string list;
  for (const std::string& f : files) list += (list.empty() ? "" : "; ") + f;
  throw LoadError(kCommitRecordName,
                  why + ", and " + std::to_string(differing.size()) +
                      (differing.size() == 1 ? " data file differs" : " data files differ") +
                      " from the copy kept from before a save: " + list +
                      ". Nothing was changed: the record may be half old and half new. Keep the "
                      "right version of each under the data file's name and remove the other "
                      "(or restore a backup), then start again");
}

// The files of a commit (the five and the archive) whose kept copy is there and is not the same
// file as the file itself.
std::vector<DataFile> KeptDiffering(const std::filesystem::path& dir,
                                    std::vector<std::string>* checked = nullptr,
                                    const FolderNames& names = FolderNames()) {
  std::vector<DataFile> differing;
  for (const DataFileSpec& spec : kCommitFiles) {
    if (!names.MayHave(KeptNameFor(spec.file))) continue;
    const size_t valid = LargestOf(spec);
    std::vector<uint8_t> kept, target;
    struct stat st;
    int err = ReadPlainFile(KeptPathFor(dir, spec.file), valid + 1, kept, st);
    if (err == ENOENT) continue;
    const bool kept_plain = err == 0;
    if (err > 0 && err != ELOOP) CannotFinish(KeptNameFor(spec.file), err);
    err = ReadPlainFile(dir / spec.name, valid + 1, target, st);
    if (err > 0 && err != ENOENT && err != ELOOP) CannotFinish(spec.name, err);
    const bool target_plain = err == 0;
    // Where the file system has no hard links, the copy is written before any record exists:
    // one cut short holds the start of the data file, and is only a copy that never got done.
    const bool same_or_unfinished = kept_plain && target_plain && kept.size() <= target.size() &&
                                    std::equal(kept.begin(), kept.end(), target.begin());
    if (!same_or_unfinished) {
      differing.push_back(spec.file);
    } else if (checked != nullptr && kept.size() == target.size()) {
      checked->push_back(spec.name);
    }
  }
  return differing;
}

std::vector<std::string> TempsThere(const std::filesystem::path& dir) {
  std::vector<std::string> temps;
  for (const DataFileSpec& spec : kCommitFiles) {
    if (NameExists(TempPathFor(dir, spec.file)) != 0) temps.push_back(TempNameFor(spec.file));
  }
  return temps;
}

// A record that never became complete, or was damaged: what the files are is told from what
// the save left beside them, checked, and a kept file that is not its data file stops it.
std::string UndoIncomplete(const std::filesystem::path& dir) {
  std::vector<std::string> checked;
  std::vector<DataFile> differing = KeptDiffering(dir, &checked);
  if (!differing.empty()) {
    RefuseDiffering(dir, differing, "the record of an interrupted save is incomplete or damaged");
  }
  const std::vector<std::string> temps = TempsThere(dir);
  if (!checked.empty()) {
    return "A save that was interrupted before it was complete has been undone: " +
           JoinNames(checked) + (checked.size() == 1 ? " is" : " are") +
           " the same as the copy kept from before it" +
           (temps.empty() ? ""
                          : ", and the new versions that were never put in place (" +
                                JoinNames(temps) + ") have been removed") +
           ".";
  }
  if (!temps.empty()) {
    return "A save that was interrupted before it was complete has been undone: its new "
           "versions were never put in place (" +
           JoinNames(temps) + ", removed); the data files are unchanged.";
  }
  return "The record of a save was damaged and has been removed: no copy kept from before the "
         "save and no new version was left beside the data files, so they are as that save "
         "left them (it had put every file in place).";
}

// Finishes or undoes the save of a record that is there; the record itself stays.
std::string FinishRecord(const std::filesystem::path& dir, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) {
    throw LoadError(kCommitRecordName,
                    "is " + KindOfFile(st) +
                        "; TORVEX keeps the record of a save in progress under this name, always "
                        "as a plain file, so this one was not made by TORVEX (remove it or give "
                        "it another name)");
  }
  std::vector<uint8_t> bytes;
  struct stat read_st;
  int err = ReadPlainFile(dir / kCommitRecordName, kRecordLimit, bytes, read_st);
  if (err > 0 && err != ENOENT && err != ELOOP) CannotFinish(kCommitRecordName, err);
  std::optional<std::vector<CommitEntry>> entries;
  if (err == 0) entries = ParseCommitRecord(std::string(bytes.begin(), bytes.end()));
  if (!entries) return UndoIncomplete(dir);
  std::vector<EntryState> states = Examine(dir, *entries);
  auto all = [&](bool (EntryState::*can)() const) {
    return std::all_of(states.begin(), states.end(),
                       [&](const EntryState& s) { return (s.*can)(); });
  };
  if (all(&EntryState::CanGoForward)) return RollForward(dir, states);
  if (all(&EntryState::CanGoBack)) return RollBack(dir, states);
  Refuse(states);
}

// Removes every temporary and kept file that no record needs; returns their names.
std::vector<std::string> RemoveStrays(const std::filesystem::path& dir, const FolderNames& names) {
  std::vector<std::string> strays;
  for (const DataFileSpec& spec : kCommitFiles) {
    for (const std::string& name : {TempNameFor(spec.file), KeptNameFor(spec.file)}) {
      if (!names.MayHave(name)) continue;
      const std::filesystem::path path = dir / name;
      int there = NameExists(path);
      if (there < 0) CannotFinish(name, -there);
      if (there == 0) continue;
      if (Files().Unlink(path.c_str()) != 0 && errno != ENOENT) CannotFinish(name, errno);
      strays.push_back(name);
    }
  }
  return strays;
}

}  // namespace

std::string RecoverFolder(const std::filesystem::path& dir) {
  const std::filesystem::path record = dir / kCommitRecordName;
  const FolderNames names(dir);
  std::string done;
  struct stat st;
  int exists = names.MayHave(kCommitRecordName) ? NameExists(record, &st) : 0;
  if (exists < 0) CannotFinish(kCommitRecordName, -exists);
  if (exists == 0) {
    // A kept file that is not the same as its data file is no stray: without a record that
    // says the save finished, nobody can tell which of the two is right, so nothing is removed.
    if (std::vector<DataFile> differing = KeptDiffering(dir, nullptr, names); !differing.empty()) {
      RefuseDiffering(dir, differing, "there is no record of a save in this folder");
    }
  } else {
    done = FinishRecord(dir, st);
    // The record goes only once its renames are done; the temporaries and kept files go
    // below, with any others.
    if (Files().Unlink(record.c_str()) != 0 && errno != ENOENT) {
      CannotFinish(kCommitRecordName, errno);
    }
  }
  // A save that was finished or undone has changed the folder: its names are looked at anew.
  std::vector<std::string> strays = RemoveStrays(dir, exists > 0 ? FolderNames() : names);
  if (exists > 0 || !strays.empty()) {
    if (int err = SyncFolder(dir); err != 0) CannotFinish(dir.string(), err);
  }
  // A backup cut short was never part of the record: it goes without a word.
  if (names.MayHave(kBackupsFolder)) RemoveInterruptedBackups(dir);
  if (done.empty() && !strays.empty()) {
    done = "Removed " + std::string(strays.size() == 1 ? "a temporary file" : "temporary files") +
           " that an interrupted save left behind (" + JoinNames(strays) +
           "); the data files are unchanged.";
  }
  return done;
}

}  // namespace torvex
