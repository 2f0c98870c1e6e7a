#include "store/folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "store/filesystem.h"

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

// The holder's mark: a read lock on one byte of the folder, at the offset of its kind. Record
// locks of the open file itself, which go with the descriptor however the process ends, and
// which the folder lock (a lock of the whole file of another kind) does not meet.
off_t MarkOffset(LockHolder who) { return who == LockHolder::kProgram ? 1 : 2; }

void Mark(int fd, LockHolder who) {
  if (who == LockHolder::kNone) return;
  struct flock mark {};
  mark.l_type = F_RDLCK;
  mark.l_whence = SEEK_SET;
  mark.l_start = MarkOffset(who);
  mark.l_len = 1;
  // Without the mark the holder is only not named: nothing else depends on it.
  ::fcntl(fd, F_OFD_SETLK, &mark);
}

LockHolder MarkedHolder(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 1;
  probe.l_len = 2;
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return LockHolder::kNone;
  return probe.l_start == MarkOffset(LockHolder::kProgram) ? LockHolder::kProgram
                                                           : LockHolder::kCommand;
}

}  // namespace

LockHolder FolderLock::HolderOf(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LockHolder::kNone;
  const LockHolder holder = MarkedHolder(fd);
  ::close(fd);
  return holder;
}

FolderLock::~FolderLock() { Release(); }

void FolderLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  shared_ = false;
}

std::string FolderLock::Acquire(const std::filesystem::path& dir, LockHolder who,
                                const std::function<int()>& wait_ms) {
  return Take(dir, false, who, wait_ms);
}

std::string FolderLock::AcquireShared(const std::filesystem::path& dir) {
  return Take(dir, true, LockHolder::kNone, nullptr);
}

std::string FolderLock::Take(const std::filesystem::path& dir, bool shared, LockHolder who,
                             const std::function<int()>& wait_ms) {
  Release();
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return dir.string() + ": " + SystemMessage(errno);
  const int how = (shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  const long long start = NowMs();
  long long writer_until = -1;  // until when a command that writes is waited for, once asked
  int err = 0;
  while (Flock(fd, how) != 0) {
    err = errno;
    if (err != EWOULDBLOCK || shared) break;
    // A writer waits while only readers are in, and for a command that writes as long as it
    // is told; never for TORVEX on the screen.
    if (OnlyReaders(fd)) {
      if (NowMs() >= start + kReaderWaitMs) break;
    } else {
      if (MarkedHolder(fd) != LockHolder::kCommand) break;
      if (writer_until < 0) writer_until = NowMs() + (wait_ms ? wait_ms() : 0);
      if (NowMs() >= writer_until) break;
    }
    usleep(kLookAgainMs * 1000);
    err = 0;
  }
  if (err != 0) {
    const LockHolder holder = err == EWOULDBLOCK ? MarkedHolder(fd) : LockHolder::kNone;
    ::close(fd);
    if (err != EWOULDBLOCK) return dir.string() + ": " + SystemMessage(err);
    if (holder == LockHolder::kCommand && !shared) {
      return std::string(kFolderInUseByCommand) + ", still at work after " +
             std::to_string((std::max(writer_until, start) - start + 500) / 1000) +
             " s (a lock wait line in torvex.ini waits longer).";
    }
    return kFolderInUse;
  }
  Mark(fd, shared ? LockHolder::kNone : who);
  fd_ = fd;
  shared_ = shared;
  return "";
}

}  // namespace torvex
