// One copy of the program at a time works on a data folder: a lock on the folder itself,
// so no lock file is left behind, and it goes when the process ends, however it ends.
// A command that only reads takes the lock shared, for the milliseconds it reads, so that
// readers never keep each other out; a writer that meets readers waits for them.
#pragma once

#include <filesystem>
#include <string>

namespace torvex {

inline constexpr const char* kFolderInUse =
    "The data files in this folder are in use by another copy of TORVEX.";

class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  // Takes the lock for writing. Readers hold it for moments, so while only readers hold it,
  // this waits for them (a few seconds at most); a writer holding it refuses at once. Returns
  // an empty string when the lock was taken, else the reason it was not (kFolderInUse when
  // another copy holds it).
  std::string Acquire(const std::filesystem::path& dir);
  // Takes the lock for reading, beside other readers; kFolderInUse when a writer holds it.
  std::string AcquireShared(const std::filesystem::path& dir);
  void Release();
  bool Held() const { return fd_ >= 0; }
  bool Shared() const { return shared_; }

 private:
  std::string Take(const std::filesystem::path& dir, bool shared);
  int fd_ = -1;
  bool shared_ = false;
};

}  // namespace torvex
