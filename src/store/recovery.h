// The commit record of a save of several files, and the recovery that every start runs.
//
// A save of several files writes and syncs every temporary file (".NAME.new" beside NAME),
// keeps each file it replaces under a second name (".NAME.old", a hard link), then writes the
// commit record ".torvex-commit" that lists each temporary's target with the size and checksum
// of its new bytes and of the kept old ones, then renames the temporaries. A record whose end
// line is missing or whose own checksum is wrong is incomplete: the save never reached its
// renames. A complete record is completed when every new file is whole, and otherwise undone
// from the kept files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/ownfiles.h"  // kCommitRecordName, TempNameFor, KeptNameFor
#include "store/store.h"

namespace torvex {

uint32_t Crc32(const uint8_t* data, size_t size);

struct CommitEntry {
  // What the commit kept of the file it replaces: nothing known (a record of the first form,
  // which kept nothing), no file (the save created it), or the kept file's size and checksum.
  enum class Old { kUnknown, kNone, kKept };
  DataFile file;
  uint32_t size = 0;
  uint32_t crc = 0;
  Old old = Old::kUnknown;
  uint32_t old_size = 0;
  uint32_t old_crc = 0;
};

// The record in its current form ("TORVEX commit 2"), or in the first form when no entry says
// what was kept (as an earlier version wrote it).
std::string EncodeCommitRecord(const std::vector<CommitEntry>& entries);
// The entries of a complete record of either form, or nothing when the text is incomplete or
// damaged.
std::optional<std::vector<CommitEntry>> ParseCommitRecord(const std::string& text);
// The largest file a record may list, new or kept: the largest archive the loader reads (a
// data file is far smaller).
inline constexpr uint32_t kKeptLimit = 16u << 20;

// Finishes or undoes what an interrupted save left in the folder; run under the folder lock
// before anything is loaded. Returns one line saying what was done (empty when there was
// nothing to do). Throws LoadError when it cannot finish (a read-only folder), and when the
// save can be neither completed nor undone: then nothing was changed and the message names
// every file and what it holds. What interrupted backups left in backups/ goes too.
std::string RecoverFolder(const std::filesystem::path& dir);

// Whether the folder holds a commit record (a save is in progress or was interrupted).
bool CommitRecordPresent(const std::filesystem::path& dir);
// Whether RecoverFolder would find anything to do: a commit record, a temporary or a kept
// file. A name that cannot be looked at counts, so that recovery gets to report it.
bool RecoveryNeeded(const std::filesystem::path& dir);

}  // namespace torvex
