// The commit record of a save of several files, and the recovery that every start runs.
//
// A save of several files writes and syncs every temporary file (".NAME.new" beside NAME),
// then the commit record ".torvex-commit" that lists each temporary's target with the size and
// checksum of its bytes, then renames the temporaries. A record whose end line is missing or
// whose own checksum is wrong is incomplete: the save never reached its renames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/datastore.h"

namespace torvex {

inline constexpr const char* kCommitRecordName = ".torvex-commit";

uint32_t Crc32(const uint8_t* data, size_t size);

// The temporary file that a save of this data file writes first.
std::filesystem::path TempPathFor(const std::filesystem::path& dir, DataFile file);
std::string TempNameFor(DataFile file);

struct CommitEntry {
  DataFile file;
  uint32_t size = 0;
  uint32_t crc = 0;
};

std::string EncodeCommitRecord(const std::vector<CommitEntry>& entries);
// The entries of a complete record, or nothing when the text is incomplete or damaged.
std::optional<std::vector<CommitEntry>> ParseCommitRecord(const std::string& text);

// Finishes or undoes what an interrupted save left in the folder; run under the folder lock
// before anything is loaded. Returns one line saying what was done (empty when there was
// nothing to do). Throws LoadError naming the file when it cannot finish (a read-only folder).
std::string RecoverFolder(const std::filesystem::path& dir);

// Whether the folder holds a commit record (a save is in progress or was interrupted).
bool CommitRecordPresent(const std::filesystem::path& dir);

}  // namespace torvex
