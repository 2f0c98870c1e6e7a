// A file system for tests, put in place with ScopedFileSystem: it counts the calls and makes
// call N fail with a chosen errno, or performs call N and then "crashes": it throws
// SimulatedCrash, and every later call does nothing and fails, as if the process had died
// right after call N. Descriptors left open by a crash are closed when it goes.
#pragma once

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "store/filesystem.h"

namespace torvex::testing {

struct SimulatedCrash {};

class FaultFiles : public FileSystem {
 public:
  enum class Mode { kCount, kFail, kCrash };

  FaultFiles() = default;
  FaultFiles(Mode m, int n, int error = EIO) : mode(m), at(n), err(error) {}
  ~FaultFiles() override {
    for (int fd : open_) FileSystem::Close(fd);
  }

  Mode mode = Mode::kCount;
  int at = 0;
  int err = EIO;
  // Syncs are counted but not done: durability is not what these tests look at.
  bool skip_syncs = true;
  // A file system without hard links: every link fails.
  bool no_links = false;
  int calls = 0;
  bool crashed = false;
  std::vector<std::string> log;  // the calls in order: "open .shrprc.dta.new", ...

  int Open(const char* path, int flags, mode_t m) override {
    if (!Before("open", path)) return -1;
    int fd = FileSystem::Open(path, flags, m);
    if (fd >= 0) open_.insert(fd);
    After();
    return fd;
  }
  ssize_t Read(int fd, void* buffer, size_t size) override {
    if (!Before("read")) return -1;
    ssize_t n = FileSystem::Read(fd, buffer, size);
    After();
    return n;
  }
  ssize_t Write(int fd, const void* buffer, size_t size) override {
    if (!Before("write")) return -1;
    ssize_t n = FileSystem::Write(fd, buffer, size);
    After();
    return n;
  }
  int Fsync(int fd) override {
    if (!Before("fsync")) return -1;
    int r = skip_syncs ? 0 : FileSystem::Fsync(fd);
    After();
    return r;
  }
  int Fstat(int fd, struct stat* st) override {
    if (!Before("fstat")) return -1;
    int r = FileSystem::Fstat(fd, st);
    After();
    return r;
  }
  int Fchmod(int fd, mode_t m) override {
    if (!Before("fchmod")) return -1;
    int r = FileSystem::Fchmod(fd, m);
    After();
    return r;
  }
  int Ftruncate(int fd, off_t size) override {
    if (!Before("ftruncate")) return -1;
    int r = FileSystem::Ftruncate(fd, size);
    After();
    return r;
  }
  int Fchown(int fd, uid_t owner, gid_t group) override {
    if (!Before("fchown")) return -1;
    int r = FileSystem::Fchown(fd, owner, group);
    After();
    return r;
  }
  int Close(int fd) override {
    if (!Before("close")) return -1;
    int r = FileSystem::Close(fd);
    open_.erase(fd);
    After();
    return r;
  }
  int Rename(const char* from, const char* to) override {
    if (!Before("rename", from)) return -1;
    int r = FileSystem::Rename(from, to);
    After();
    return r;
  }
  int Unlink(const char* path) override {
    if (!Before("unlink", path)) return -1;
    int r = FileSystem::Unlink(path);
    After();
    return r;
  }
  int Link(const char* from, const char* to) override {
    if (!Before("link", from)) return -1;
    errno = EPERM;  // what a file system without hard links says
    int r = no_links ? -1 : FileSystem::Link(from, to);
    After();
    return r;
  }
  int Lstat(const char* path, struct stat* st) override {
    if (!Before("lstat", path)) return -1;
    int r = FileSystem::Lstat(path, st);
    After();
    return r;
  }
  int Access(const char* path, int how) override {
    if (!Before("access", path)) return -1;
    int r = FileSystem::Access(path, how);
    After();
    return r;
  }
  int Mkdir(const char* path, mode_t m) override {
    if (!Before("mkdir", path)) return -1;
    int r = FileSystem::Mkdir(path, m);
    After();
    return r;
  }
  int Rmdir(const char* path) override {
    if (!Before("rmdir", path)) return -1;
    int r = FileSystem::Rmdir(path);
    After();
    return r;
  }
  int ListFolder(const char* path, std::vector<std::string>& names) override {
    if (!Before("list", path)) return -1;
    int r = FileSystem::ListFolder(path, names);
    After();
    return r;
  }

 private:
  bool Before(const char* name, const char* path = nullptr) {
    if (crashed) {
      errno = EIO;
      return false;
    }
    ++calls;
    std::string entry = name;
    if (path != nullptr)
      entry += std::string(" ") + std::filesystem::path(path).filename().string();
    log.push_back(entry);
    if (mode == Mode::kFail && calls == at) {
      errno = err;
      return false;
    }
    return true;
  }
  void After() {
    if (mode == Mode::kCrash && calls == at) {
      crashed = true;
      throw SimulatedCrash{};
    }
  }

  std::set<int> open_;
};

}  // namespace torvex::testing
