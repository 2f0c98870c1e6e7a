#include "store/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace torvex {

int FileSystem::Open(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
ssize_t FileSystem::Read(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }
ssize_t FileSystem::Write(int fd, const void* buffer, size_t size) {
  return ::write(fd, buffer, size);
}
int FileSystem::Fsync(int fd) { return ::fsync(fd); }
int FileSystem::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int FileSystem::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileSystem::Ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }
void FileSystem::StartWriteback(int fd) {
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
#endif
}
int FileSystem::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int FileSystem::Close(int fd) { return ::close(fd); }
int FileSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystem::Unlink(const char* path) { return ::unlink(path); }
int FileSystem::Link(const char* from, const char* to) {
  return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}
int FileSystem::Lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
int FileSystem::Access(const char* path, int how) { return ::access(path, how); }
int FileSystem::Mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
int FileSystem::Rmdir(const char* path) { return ::rmdir(path); }
int FileSystem::ListFolder(const char* path, std::vector<std::string>& names) {
  names.clear();
  // The entries straight from the kernel into a buffer on the stack: a directory stream would
  // take a 32 KB buffer from the heap, at every start, for the handful of names a data folder
  // holds.
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  alignas(8) char buffer[4096];
  int err = 0;
  while (true) {
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0) err = errno;
      break;
    }
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
      at += entry->d_reclen;
    }
  }
  ::close(fd);
  errno = err;
  return err == 0 ? 0 : -1;
}

int FileSystem::FreeSpace(const char* path, uint64_t& bytes, uint64_t& files) {
  struct statvfs st;
  if (::statvfs(path, &st) != 0) return -1;
  // The blocks kept for the system are the administrator's to use.
  const bool root = ::geteuid() == 0;
  bytes = static_cast<uint64_t>(root ? st.f_bfree : st.f_bavail) * st.f_frsize;
  files = root ? st.f_ffree : st.f_favail;
  return 0;
}

namespace {
FileSystem real_files;
FileSystem* current_files = &real_files;
}  // namespace

FileSystem& Files() { return *current_files; }

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(current_files) {
  current_files = &fs;
}
ScopedFileSystem::~ScopedFileSystem() { current_files = previous_; }

int WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = Files().Write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int ReadUpTo(int fd, size_t limit, std::vector<uint8_t>& out, size_t expected) {
  // The buffer grows as the file turns out to need it: the limit of an archive is megabytes,
  // which a small file must not cost (a data file fits the first step, read as before).
  constexpr size_t kFirstStep = size_t{64} << 10;
  out.resize(std::min(limit, expected > 0 ? expected : kFirstStep));
  size_t done = 0;
  while (done < limit) {
    if (done == out.size()) out.resize(std::min(limit, out.size() * 2));
    ssize_t n = Files().Read(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return 0;
}

int SyncFolder(const std::filesystem::path& dir) {
  int fd = Files().Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  int err = Files().Fsync(fd) != 0 ? errno : 0;
  if (Files().Close(fd) != 0 && err == 0) err = errno;
  return err;
}

int NameExists(const std::filesystem::path& path, struct stat* st) {
  struct stat local;
  if (Files().Lstat(path.c_str(), st != nullptr ? st : &local) == 0) return 1;
  return errno == ENOENT ? 0 : -errno;
}

int ReadPlainFile(const std::filesystem::path& path, size_t limit, std::vector<uint8_t>& out,
                  struct stat& st) {
  int fd = Files().Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    const int err = errno;
    // A socket cannot be opened at all, nor a device that is not there: what is it?
    if (err == ENXIO && Files().Lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      return kNotPlainFile;
    }
    return err;
  }
  int err = 0;
  if (Files().Fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = kNotPlainFile;
  } else {
    // A first buffer of what the file holds and one byte more (which tells that it grew
    // meanwhile): a file of any size is read without copying what was read.
    err = ReadUpTo(fd, limit, out, st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 0);
  }
  if (Files().Close(fd) != 0 && err == 0) err = errno;
  return err;
}

std::string KindOfFile(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "a plain file";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a named pipe";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  return "not a plain file";
}

std::string SystemMessage(int err) {
  // A limit of the process is named, so that the user knows which one to raise.
  struct rlimit limit {};
  if (err == EMFILE && getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    return std::string(std::strerror(err)) + " (the limit of " + std::to_string(limit.rlim_cur) +
           " open files for this process, ulimit -n, is reached)";
  }
  if (err == ENOMEM && getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    return std::string(std::strerror(err)) + " (the limit of " +
           std::to_string(limit.rlim_cur / 1024) +
           " KiB of memory for this process, ulimit -v, is reached)";
  }
  return std::strerror(err);
}

int MatchOwnerAndMode(int fd, const struct stat& target) {
  // Only a privileged process may give a file away, but a member of the file's group may give
  // the new file that group, so that the others of the group can still save.
  if (Files().Fchown(fd, target.st_uid, target.st_gid) != 0) {
    if (errno != EPERM) return errno;
    if (Files().Fchown(fd, static_cast<uid_t>(-1), target.st_gid) != 0 && errno != EPERM) {
      return errno;
    }
  }
  // After the owner: a change of owner clears the set-id bits.
  if (Files().Fchmod(fd, target.st_mode & 07777) != 0) return errno;
  return 0;
}

int WriteNewFileLike(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                     const struct stat& like, int& fd) {
  // Private until it has the mode of the file it copies.
  fd = Files().Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int err = MatchOwnerAndMode(fd, like);
  if (err == 0) err = WriteAll(fd, bytes.data(), bytes.size());
  if (err != 0) {
    Files().Close(fd);
    fd = -1;
    Files().Unlink(path.c_str());
  }
  return err;
}

int RewriteFileLike(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                    const struct stat& like, int& fd) {
  fd = -1;
  // A file that holds these bytes already, with this mode, owner and group, stays as it is.
  std::vector<uint8_t> there;
  struct stat was {};
  if (ReadPlainFile(path, bytes.size() + 1, there, was) == 0 && there == bytes &&
      was.st_nlink == 1 && was.st_uid == like.st_uid && was.st_gid == like.st_gid &&
      (was.st_mode & 07777) == (like.st_mode & 07777)) {
    return 0;
  }
  fd = Files().Open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  struct stat st;
  int err = Files().Fstat(fd, &st) != 0 ? errno : 0;
  // Only a plain file of one name: anything else is never written through.
  if (err == 0 && (!S_ISREG(st.st_mode) || st.st_nlink != 1)) err = EEXIST;
  if (err == 0) err = MatchOwnerAndMode(fd, like);
  if (err == 0 && Files().Ftruncate(fd, 0) != 0) err = errno;
  if (err == 0) err = WriteAll(fd, bytes.data(), bytes.size());
  if (err != 0) {
    Files().Close(fd);
    fd = -1;
  }
  return err;
}

int SyncAndClose(int fd) {
  int err = Files().Fsync(fd) != 0 ? errno : 0;
  if (Files().Close(fd) != 0 && err == 0) err = errno;
  return err;
}

}  // namespace torvex
