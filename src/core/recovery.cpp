#include "core/recovery.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <sstream>

#include "core/backup.h"
#include "core/filesystem.h"

namespace torvex {

namespace {

constexpr const char* kRecordHeader = "TORVEX commit 1";
// A record lists at most the five files; anything longer is not one of ours.
constexpr size_t kRecordLimit = 1024;

std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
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
  return nullptr;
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

[[noreturn]] void CannotFinish(const std::string& name, int err) {
  throw LoadError(name, SystemMessage(err) +
                            " (while finishing a save that was interrupted; TORVEX must be able "
                            "to write in this folder once to finish it)");
}

// Whether a file holds exactly the bytes the record lists: 1 yes, 0 no (or missing).
int Holds(const std::filesystem::path& path, const CommitEntry& entry) {
  std::vector<uint8_t> bytes;
  struct stat st;
  int err = ReadPlainFile(path, size_t{entry.size} + 1, bytes, st);
  if (err == ENOENT || err == ELOOP || err == kNotPlainFile) return 0;
  if (err != 0) CannotFinish(path.filename().string(), err);
  return bytes.size() == entry.size && Crc32(bytes.data(), bytes.size()) == entry.crc ? 1 : 0;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
  static const std::array<uint32_t, 256> table = MakeCrcTable();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string TempNameFor(DataFile file) { return std::string(".") + SpecOf(file).name + ".new"; }

std::filesystem::path TempPathFor(const std::filesystem::path& dir, DataFile file) {
  return dir / TempNameFor(file);
}

std::string EncodeCommitRecord(const std::vector<CommitEntry>& entries) {
  std::string text = std::string(kRecordHeader) + "\n";
  for (const CommitEntry& e : entries) {
    text +=
        std::string(SpecOf(e.file).name) + " " + std::to_string(e.size) + " " + Hex8(e.crc) + "\n";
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
  if (!std::getline(in, line) || line != kRecordHeader) return std::nullopt;
  std::vector<CommitEntry> entries;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, size_text, crc_text, extra;
    if (!(words >> name >> size_text >> crc_text) || (words >> extra)) return std::nullopt;
    const DataFileSpec* spec = SpecNamed(name);
    if (spec == nullptr) return std::nullopt;
    for (const CommitEntry& e : entries) {
      if (e.file == spec->file) return std::nullopt;
    }
    if (size_text != std::to_string(size_t{kHeaderSize} + spec->length)) return std::nullopt;
    CommitEntry entry{spec->file, static_cast<uint32_t>(kHeaderSize + spec->length), 0};
    if (!ParseHex8(crc_text, entry.crc)) return std::nullopt;
    entries.push_back(entry);
  }
  if (entries.empty()) return std::nullopt;
  return entries;
}

bool CommitRecordPresent(const std::filesystem::path& dir) {
  return NameExists(dir / kCommitRecordName) != 0;
}

std::string RecoverFolder(const std::filesystem::path& dir) {
  const std::filesystem::path record = dir / kCommitRecordName;
  std::string done;
  bool changed = false;
  struct stat st;
  int exists = NameExists(record, &st);
  if (exists < 0) CannotFinish(kCommitRecordName, -exists);
  if (exists > 0) {
    std::optional<std::vector<CommitEntry>> entries;
    if (S_ISREG(st.st_mode)) {
      std::vector<uint8_t> bytes;
      struct stat read_st;
      int err = ReadPlainFile(record, kRecordLimit, bytes, read_st);
      if (err > 0 && err != ENOENT && err != ELOOP) CannotFinish(kCommitRecordName, err);
      if (err == 0) entries = ParseCommitRecord(std::string(bytes.begin(), bytes.end()));
    }
    // Every temporary must hold what the record lists, or have been renamed already.
    std::vector<DataFile> to_rename;
    bool complete = entries.has_value();
    for (size_t i = 0; complete && i < entries->size(); ++i) {
      const CommitEntry& e = (*entries)[i];
      if (Holds(TempPathFor(dir, e.file), e) == 1) {
        to_rename.push_back(e.file);
      } else if (Holds(dir / SpecOf(e.file).name, e) != 1) {
        complete = false;
      }
    }
    if (complete) {
      for (DataFile f : to_rename) {
        if (Files().Rename(TempPathFor(dir, f).c_str(), (dir / SpecOf(f).name).c_str()) != 0) {
          CannotFinish(SpecOf(f).name, errno);
        }
      }
      if (int err = SyncFolder(dir); err != 0) CannotFinish(dir.string(), err);
      std::vector<std::string> names;
      for (const CommitEntry& e : *entries) names.push_back(SpecOf(e.file).name);
      done = "A save that was interrupted has been completed: " + JoinNames(names) +
             (names.size() == 1 ? " is" : " are") + " the new version.";
    } else {
      done =
          "A save that was interrupted before it was complete has been undone: the files are "
          "the ones from before it.";
    }
    // The record goes only once its renames are done; the temporaries of an undone save go
    // below, with any others.
    if (Files().Unlink(record.c_str()) != 0 && errno != ENOENT) {
      CannotFinish(kCommitRecordName, errno);
    }
    changed = true;
  }
  std::vector<std::string> strays;
  for (const DataFileSpec& spec : kDataFiles) {
    std::filesystem::path temp = TempPathFor(dir, spec.file);
    int there = NameExists(temp);
    if (there < 0) CannotFinish(temp.filename().string(), -there);
    if (there == 0) continue;
    if (Files().Unlink(temp.c_str()) != 0 && errno != ENOENT) {
      CannotFinish(temp.filename().string(), errno);
    }
    strays.push_back(temp.filename().string());
    changed = true;
  }
  if (changed) {
    if (int err = SyncFolder(dir); err != 0) CannotFinish(dir.string(), err);
  }
  // A backup cut short was never part of the record: it goes without a word.
  RemoveInterruptedBackups(dir);
  if (done.empty() && !strays.empty()) {
    done = "Removed " + std::string(strays.size() == 1 ? "a temporary file" : "temporary files") +
           " that an interrupted save left behind (" + JoinNames(strays) +
           "); the data files are unchanged.";
  }
  return done;
}

}  // namespace torvex
