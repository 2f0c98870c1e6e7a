// What the floor benches share: the programs as installed copies, the processors the two
// programs of a round share, medians, and a program on a pseudo-terminal of its own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace torvex::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

[[noreturn]] inline void Die(const std::string& why) {
  std::fprintf(stderr, "torvex bench: %s\n", why.c_str());
  std::exit(1);
}

inline int Rounds(int otherwise) {
  const char* text = std::getenv("TORVEX_FLOOR_ROUNDS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : otherwise;
}

// A copy of the program written in one piece, as installing it writes it: its path. The linker
// writes its output in small pieces, and the page cache keeps a file in the pieces it was
// written in, so the build's own file takes one page fault for every few pages of its first
// run where an installed copy takes one for a run of them (about 0.17 ms of a start here).
inline std::string Installed(const std::string& binary, const std::filesystem::path& folder) {
  std::ifstream in(binary, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) Die("cannot read " + binary);
  std::filesystem::create_directories(folder);
  const std::filesystem::path copy = folder / std::filesystem::path(binary).filename();
  const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) Die("cannot write " + copy.string());
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) Die("cannot write " + copy.string());
    done += static_cast<size_t>(n);
  }
  close(fd);
  return copy.string();
}

// The processors the bench may use. The two programs compared in a round run on the same one
// (a different one from round to round): on a machine of many processors, processors differ
// in speed and in how soon they wake, and which one a program was given moved a single
// figure by a tenth or more from one run to the next.
inline std::vector<int> Processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    }
  }
  return cpus;
}

// The processor for round n (-1: wherever the system puts it).
inline int ProcessorFor(int n) {
  static const std::vector<int> cpus = Processors();
  if (cpus.empty()) return -1;
  const int count = static_cast<int>(cpus.size());
  return cpus[static_cast<size_t>(((n % count) + count) % count)];
}

inline void RunOn(int cpu) {
  if (cpu < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  sched_setaffinity(0, sizeof one, &one);
}

// The time a program runs quiet before its output counts as ended: longer than the wait that
// tells a lone Esc from a key's sequence.
inline constexpr int kQuietMs = 60;

// A program on a pseudo-terminal of 80x25 of its own, started in dir on processor cpu.
class Session {
 public:
  Session(const std::string& binary, const std::vector<std::string>& args,
          const std::filesystem::path& dir, int cpu = -1)
      : begin_(Clock::now()) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) Die("forkpty failed");
    if (pid_ == 0) {
      RunOn(cpu);
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      std::vector<char*> argv{const_cast<char*>(binary.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Session() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      Drain(200);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  pid_t pid() const { return pid_; }

  // Seconds from the start until text has arrived (nothing when it did not within 5 s).
  std::optional<double> Until(const std::string& text) {
    while (seen_.find(text) == std::string::npos) {
      if (!ReadSome(5000)) return std::nullopt;
    }
    return Seconds(last_read_ - begin_);
  }
  // Seconds from the start to the last byte before the output went quiet.
  double UntilQuiet() {
    while (ReadSome(kQuietMs)) {
    }
    return Seconds(last_read_ - begin_);
  }
  // Sends keys without waiting for what they bring.
  void Send(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      Die("cannot type on the pseudo-terminal");
    }
  }
  // Sends keys, then reads what they bring. Gives the seconds from the keys to the last byte,
  // and the bytes.
  std::pair<double, long> Type(const std::string& keys, long expected = -1) {
    seen_.clear();
    const Clock::time_point sent = Clock::now();
    Send(keys);
    last_read_ = sent;
    // Until the expected bytes are in and no more are waiting; with none expected, or when
    // fewer come (a program may draw a frame a little differently once), until the output has
    // been quiet for longer than the wait that tells a lone Esc from a key's sequence.
    while (true) {
      const long got = static_cast<long>(seen_.size());
      if (!ReadSome(expected >= 0 && got >= expected ? 0 : kQuietMs)) break;
    }
    return {Seconds(last_read_ - sent), static_cast<long>(seen_.size())};
  }
  // Everything until the program ends: the bytes it sent.
  long UntilEnd() {
    long bytes = static_cast<long>(seen_.size());
    seen_.clear();
    while (ReadSome(5000)) {
      bytes += static_cast<long>(seen_.size());
      seen_.clear();
    }
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return bytes;
  }
  long Bytes() const { return static_cast<long>(seen_.size()); }
  const std::string& Seen() const { return seen_; }
  void Forget() { seen_.clear(); }
  // Reads until the program has been quiet for longer than the wait for an Esc sequence.
  void Settle() { Drain(kQuietMs); }

 private:
  bool ReadSome(int timeout_ms) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) != 1) return false;
    char buffer[8192];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    last_read_ = Clock::now();
    seen_.append(buffer, static_cast<size_t>(n));
    return true;
  }
  void Drain(int timeout_ms) {
    while (ReadSome(timeout_ms)) seen_.clear();
  }

  Clock::time_point begin_;
  Clock::time_point last_read_;
  pid_t pid_ = -1;
  int master_ = -1;
  std::string seen_;
};

}  // namespace torvex::bench
