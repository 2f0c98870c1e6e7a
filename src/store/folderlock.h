// One copy of the program at a time works on a data folder: a lock on the folder itself,
// so no lock file is left behind, and it goes when the process ends, however it ends.
// A command that only reads takes the lock shared, for the milliseconds it reads, so that
// readers never keep each other out; a writer that meets readers waits for them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace torvex {

inline constexpr const char* kFolderInUse =
    "The data files in this folder are in use by another copy of TORVEX.";

// The same when a torvex-data command (an import, a scheduled update --fetch) holds them.
inline constexpr const char* kFolderInUseByCommand =
    "The data files in this folder are in use by torvex-data";

// Which program holds a folder for writing. Each marks the lock it holds with its name, so
// that a reader can say who is saving and a writer can tell a command that will be done in a
// moment from TORVEX on the screen, which may hold the folder for hours.
enum class LockHolder { kNone, kProgram, kCommand };

class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  // Takes the lock for writing, as who. Readers hold it for moments, so while only readers
  // hold it, this waits for them (a few seconds at most). A torvex-data command that holds it
  // is waited for as long as wait_ms says (asked only then; none when not given); TORVEX,
  // or a holder that does not say who it is, makes it refuse at once. Returns an empty string
  // when the lock was taken, else the reason it was not (kFolderInUse when TORVEX holds it).
  std::string Acquire(const std::filesystem::path& dir, LockHolder who = LockHolder::kProgram,
                      const std::function<int()>& wait_ms = nullptr);
  // Who holds the lock of dir for writing (kNone: nobody, or a holder that does not say).
  static LockHolder HolderOf(const std::filesystem::path& dir);
  // Takes the lock for reading, beside other readers; kFolderInUse when a writer holds it.
  std::string AcquireShared(const std::filesystem::path& dir);
  void Release();
  bool Held() const { return fd_ >= 0; }
  bool Shared() const { return shared_; }

 private:
  std::string Take(const std::filesystem::path& dir, bool shared, LockHolder who,
                   const std::function<int()>& wait_ms);
  int fd_ = -1;
  bool shared_ = false;
};

}  // namespace torvex
