// One copy of the program at a time works on a data folder: a lock on the folder itself,
// so no lock file is left behind, and it goes when the process ends, however it ends.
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

  // Returns an empty string when the lock was taken, else the reason it was not.
  std::string Acquire(const std::filesystem::path& dir);
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace torvex
