// How backups are named and ordered, and what an interrupted backup or removal leaves behind.
//
// A backup's folder is named "0042_2026-12-24_001512": the number orders the backups as they
// were taken, whatever the clock says; the local time tells the user when. Names of the earlier
// form ("2026-12-24_001512", "2026-12-24_001512-2") are still read, and are older than every
// numbered one. A backup is written into ".NAME.new" beside its place and renamed into place; a
// backup that is removed is first renamed to ".NAME.old". Whatever such a name holds after an
// interrupted run is removed by the recovery of the next start, and is never listed.
#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>

namespace torvex {

// "YYYY-MM-DD_HHMMSS" in local time.
std::string BackupStamp(std::time_t when);

// The file in each backup that says what the change was, and its first line.
inline constexpr const char* kChangeFile = "change.txt";
inline constexpr const char* kChangeHeader = "TORVEX change 1";

// The sequence number is written with at least this many digits, so that the names also list
// in order where they are sorted as text.
inline constexpr size_t kBackupSequenceDigits = 4;
inline constexpr int kMaxBackupSequence = 99999999;

// Whether a word names a backup as ListBackups lists them (and so is no path).
bool IsBackupName(const std::string& name);

// A backup's place in the order they were taken: its sequence number (0 for the earlier form),
// then its time, then the earlier form's suffix.
struct BackupOrder {
  int sequence = 0;
  std::string stamp;
  int suffix = 1;
  bool operator<(const BackupOrder& o) const {
    if (sequence != o.sequence) return sequence < o.sequence;
    if (stamp != o.stamp) return stamp < o.stamp;
    return suffix < o.suffix;
  }
};

// "0042_2026-12-24_001512", or the earlier "2026-12-24_001512" and "2026-12-24_001512-2".
bool ParseBackupName(const std::string& name, BackupOrder& order);
// The order of a backup's name (sequence 0 and no time for a name that is none).
BackupOrder OrderOfBackup(const std::string& name);
// Whether backup a was taken after backup b.
bool NewerBackup(const std::string& a, const std::string& b);

// "backups/NAME", as the messages name a backup.
std::string InBackupsFolder(const std::string& name);

// The names a backup folder holds: the five data files, the archive and the change's line.
bool IsBackupFileName(const std::string& name);

// ".NAME.new", where a backup is written before it is renamed into place, and ".NAME.old",
// where a removed one goes first.
std::string BackupTempName(const std::string& name);
std::string BackupGoneName(const std::string& name);
// ".NAME.new" or ".NAME.old" for a backup's name.
bool IsLeftoverBackupName(const std::string& name);

// Removes a folder that holds a backup's files only; what it cannot remove stays.
void RemoveLeftoverBackup(const std::filesystem::path& folder);

// Removes what interrupted backups and removals left in backups/. Run by the recovery under
// the folder lock; what it cannot remove stays for the next time, and is never listed.
void RemoveInterruptedBackups(const std::filesystem::path& dir);
// Whether an interrupted backup or removal left something there for the recovery to remove.
bool InterruptedBackupsPresent(const std::filesystem::path& dir);

}  // namespace torvex
