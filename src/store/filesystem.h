// The one door through which the data files are read and written. Every system call on a
// data file, a temporary file, the commit record or the data folder goes through Files(), so a
// test can put a file system of its own in place and make any call fail or stop dead.
// The calls keep the system's conventions: -1 (or a negative count) with errno set on failure.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace torvex {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, size_t size);
  virtual ssize_t Write(int fd, const void* buffer, size_t size);
  virtual int Fsync(int fd);
  // Starts writing a file's data out without waiting, where the system can: a hint that lets
  // the syncs of several files that follow overlap. It changes nothing that can be seen.
  virtual void StartWriteback(int fd);
  virtual int Fstat(int fd, struct stat* st);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Ftruncate(int fd, off_t size);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  // A second name for a file (never following a link at from).
  virtual int Link(const char* from, const char* to);
  // Looks at a name without following a link.
  virtual int Lstat(const char* path, struct stat* st);
  virtual int Access(const char* path, int how);
  virtual int Mkdir(const char* path, mode_t mode);
  virtual int Rmdir(const char* path);
  // The names in a folder, without "." and "..", in no particular order.
  virtual int ListFolder(const char* path, std::vector<std::string>& names);
  // What this process may still put on the file system that holds path: bytes and new files.
  virtual int FreeSpace(const char* path, uint64_t& bytes, uint64_t& files);
};

// The file system in use: the real one unless a test has put another in place.
FileSystem& Files();

// Puts a file system in place for its lifetime (tests).
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& fs);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

// Helpers over Files(). Each returns 0, or the errno of the call that failed.
int WriteAll(int fd, const uint8_t* data, size_t size);
// Reads until end of file, but never more than limit bytes; expected, when known, is the size
// of the first buffer (what the file holds, and one byte more).
int ReadUpTo(int fd, size_t limit, std::vector<uint8_t>& out, size_t expected = 0);
// Opens the folder, syncs it and closes it.
int SyncFolder(const std::filesystem::path& dir);
// Whether a name exists (without following a link): 1 yes, 0 no, -errno on another failure.
int NameExists(const std::filesystem::path& path, struct stat* st = nullptr);

// Reads a name that must be a plain file, never through a link and never blocking on a pipe
// or a device: up to limit bytes. Returns 0; ELOOP for a link; kNotPlainFile for anything
// else that is not a plain file (st then tells what it is); or the errno of the failure.
inline constexpr int kNotPlainFile = -1;
int ReadPlainFile(const std::filesystem::path& path, size_t limit, std::vector<uint8_t>& out,
                  struct stat& st);
// "a named pipe", "a device", ... for a type that is not a plain file.
std::string KindOfFile(const struct stat& st);

std::string SystemMessage(int err);

// Gives a new file the owner, group and mode of the file it stands for, as far as the caller
// may. Returns 0 or the errno.
int MatchOwnerAndMode(int fd, const struct stat& target);
// Creates a new file at path (never through a link, never over a name that is there), gives it
// the mode, owner and group of like as far as this process may, and writes the bytes. Returns
// 0 with fd open, for SyncAndClose; or the errno of the call that failed, the file removed.
// Several files written first and synced after cost less than each written and synced in turn
// (about a third less for the five of a backup on ext4): a sync takes some of the others along.
int WriteNewFileLike(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                     const struct stat& like, int& fd);
// Writes the bytes over a file that is there at path, one this process may give the mode,
// owner and group of like and that is a plain file of one name (EEXIST for anything else, which
// is left as it is). Returns 0 with fd open, for SyncAndClose; or the errno of the failure. A
// file that is like that and holds the bytes already is left alone: 0 with fd -1.
int RewriteFileLike(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                    const struct stat& like, int& fd);
// Syncs and closes; 0 or the first errno.
int SyncAndClose(int fd);

}  // namespace torvex
