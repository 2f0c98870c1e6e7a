// How backups are named and ordered, and what an interrupted backup or removal leaves.
#include "store/backups/names.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "store/filesystem.h"
#include "store/ownfiles.h"
#include "store/store.h"

namespace torvex {

namespace {

// Recognises and orders the names of backup folders, and clears away half-made or half-removed
// ones. ParseBackupName is the base: it splits a name into sequence, stamp and suffix, and the
// name test, the ordering and the leftover test go through it. Leftovers wear a finished name
// between a dot and .new or .old, so a scan of the backups folder can tell them from complete
// backups, whose names start with a digit. Removal deletes known file names alone, then the folder
// itself.
constexpr size_t kStampLength = 17;  // "2026-12-24_001512"
// The earlier form's suffix for backups taken in one second runs up to this.
constexpr int kMaxSameSecond = 999999;

bool Digits(const std::string& text, size_t from, size_t count) {
  if (from + count > text.size()) return false;
  return std::all_of(text.begin() + static_cast<long>(from),
                     text.begin() + static_cast<long>(from + count),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Checks the shape, not the calendar: month 13 passes. Each Digits call also proves the text long
// enough for the separator looked at after it, so the order of the tests matters.
bool IsStamp(const std::string& text, size_t from) {
  return Digits(text, from, 4) && text[from + 4] == '-' && Digits(text, from + 5, 2) &&
         text[from + 7] == '-' && Digits(text, from + 8, 2) && text[from + 10] == '_' &&
         Digits(text, from + 11, 6);
}

}  // namespace

bool ParseBackupName(const std::string& name, BackupOrder& order) {
  const size_t underscore = name.find('_');
  // At most 8 digits, so the number fits an int in std::stoi below.
  if (underscore != std::string::npos && underscore >= kBackupSequenceDigits && underscore <= 8 &&
      Digits(name, 0, underscore) && name.size() == underscore + 1 + kStampLength &&
      IsStamp(name, underscore + 1)) {
    // A number longer than the padded width may not start with 0, which leaves each sequence
    // number one spelling.
    if (underscore > kBackupSequenceDigits && name[0] == '0') return false;
    order.sequence = std::stoi(name.substr(0, underscore));
    order.stamp = name.substr(underscore + 1);
    order.suffix = 1;
    return order.sequence >= 1;
  }
  if (name.size() < kStampLength || !IsStamp(name, 0)) return false;
  // A bare stamp counts as suffix 1, so the first numbered suffix accepted is 2.
  order = {0, name.substr(0, kStampLength), 1};
  if (name.size() == kStampLength) return true;
  // The name is longer than the stamp here, so this cannot wrap below zero: "2026-12-24_001512-2"
  // has 19 characters, giving 19 - 17 - 1 = 1 digit.
  const size_t digits = name.size() - kStampLength - 1;
  if (name[kStampLength] != '-' || digits < 1 || digits > 6 ||
      !Digits(name, kStampLength + 1, digits) || name[kStampLength + 1] == '0') {
    return false;
  }
  order.suffix = std::stoi(name.substr(kStampLength + 1));
  return order.suffix >= 2 && order.suffix <= kMaxSameSecond;
}

BackupOrder OrderOfBackup(const std::string& name) {
  BackupOrder order;
  ParseBackupName(name, order);
  return order;
}

bool NewerBackup(const std::string& a, const std::string& b) {
  // The arguments are swapped, so sorting with this puts the greatest order first.
  return OrderOfBackup(b) < OrderOfBackup(a);
}

std::string InBackupsFolder(const std::string& name) {
  return std::string(kBackupsFolder) + "/" + name;
}

bool IsBackupFileName(const std::string& name) {
  return name == kChangeFile || name == kArchiveFile || name == kTradesFile ||
         std::any_of(kDataFiles.begin(), kDataFiles.end(),
                     [&](const DataFileSpec& s) { return name == s.name; });
}

std::string BackupTempName(const std::string& name) { return "." + name + ".new"; }
std::string BackupGoneName(const std::string& name) { return "." + name + ".old"; }
bool IsLeftoverBackupName(const std::string& name) {
  // The 5 characters are the leading dot and the four of the ending; the size test keeps the
  // subtraction from wrapping.
  return name.size() > 5 && name[0] == '.' && (name.ends_with(".new") || name.ends_with(".old")) &&
         IsBackupName(name.substr(1, name.size() - 5));
}

void RemoveLeftoverBackup(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (Files().ListFolder(folder.c_str(), names) != 0) return;
  for (const std::string& name : names) {
    if (IsBackupFileName(name)) Files().Unlink((folder / name).c_str());
  }
  // Rmdir takes only an empty folder, so one holding any other file stays, with that file in it.
  Files().Rmdir(folder.c_str());
}

std::string BackupStamp(std::time_t when) {
  // Local time, so a stamp can repeat or run backwards when the clocks change.
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d_%H%M%S", &local);
  return text;
}

bool IsBackupName(const std::string& name) {
  BackupOrder order;
  return ParseBackupName(name, order);
}

namespace {

// The folders in backups/ that an interrupted backup or removal left.
std::vector<std::filesystem::path> Leftovers(const std::filesystem::path& dir) {
  const std::filesystem::path backups = dir / kBackupsFolder;
  std::vector<std::filesystem::path> leftovers;
  struct stat st;
  // A backups folder that is absent, or is not a folder, counts as having no leftovers.
  if (NameExists(backups, &st) != 1 || !S_ISDIR(st.st_mode)) return leftovers;
  std::vector<std::string> names;
  if (Files().ListFolder(backups.c_str(), names) != 0) return leftovers;
  for (const std::string& name : names) {
    struct stat entry;
    if (IsLeftoverBackupName(name) && NameExists(backups / name, &entry) == 1 &&
        S_ISDIR(entry.st_mode)) {
      leftovers.push_back(backups / name);
    }
  }
  return leftovers;
}

}  // namespace

void RemoveInterruptedBackups(const std::filesystem::path& dir) {
  for (const std::filesystem::path& leftover : Leftovers(dir)) RemoveLeftoverBackup(leftover);
}

bool InterruptedBackupsPresent(const std::filesystem::path& dir) { return !Leftovers(dir).empty(); }

}  // namespace torvex
