#include "store/folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torvex {

namespace {

// How long a writer waits for readers, and how often it looks again.
constexpr int kReaderWaitMs = 3000;
constexpr int kLookAgainMs = 2;

long long NowMs() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int Flock(int fd, int how) {
  int r;
  do {
    r = ::flock(fd, how);
  } while (r != 0 && errno == EINTR);
  return r;
}

// Whether only readers hold the lock: a shared lock is to be had. It is let go again at once.
bool OnlyReaders(int fd) {
  if (Flock(fd, LOCK_SH | LOCK_NB) != 0) return false;
  Flock(fd, LOCK_UN);
  return true;
}

}  // namespace

FolderLock::~FolderLock() { Release(); }

void FolderLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  shared_ = false;
}

std::string FolderLock::Acquire(const std::filesystem::path& dir) { return Take(dir, false); }

std::string FolderLock::AcquireShared(const std::filesystem::path& dir) { return Take(dir, true); }

std::string FolderLock::Take(const std::filesystem::path& dir, bool shared) {
  Release();
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return dir.string() + ": " + std::strerror(errno);
  const int how = (shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  const long long give_up = NowMs() + kReaderWaitMs;
  int err = 0;
  while (Flock(fd, how) != 0) {
    err = errno;
    // A writer waits while only readers are in; a copy that writes is not waited for.
    if (err != EWOULDBLOCK || shared || NowMs() >= give_up || !OnlyReaders(fd)) break;
    usleep(kLookAgainMs * 1000);
    err = 0;
  }
  if (err != 0) {
    ::close(fd);
    if (err == EWOULDBLOCK) return kFolderInUse;
    return dir.string() + ": " + std::strerror(err);
  }
  fd_ = fd;
  shared_ = shared;
  return "";
}

}  // namespace torvex
