// What the user waits for at the terminal: the first frame after start-up, and the bytes sent
// for one move of a hi-lite bar. Both run on a pseudo-terminal of 80x25.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "benchdata.h"
#include "core/screen.h"
#include "platform/curses_terminal.h"

namespace torvex {
namespace {

// A pseudo-terminal whose output is read and counted by a thread, so that writes never block.
class Pty {
 public:
  Pty() {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kCols;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    out_ = fdopen(dup(slave_), "w");
    in_ = fdopen(dup(slave_), "r");
    reader_ = std::thread([this] {
      char buffer[4096];
      ssize_t n;
      while ((n = read(master_, buffer, sizeof buffer)) > 0) bytes_ += n;
    });
  }
  ~Pty() {
    std::fclose(out_);
    std::fclose(in_);
    close(slave_);  // the reader's read fails once the last slave descriptor is closed
    reader_.join();
    close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  FILE* Out() const { return out_; }
  FILE* In() const { return in_; }
  // Waits until the reader has taken everything written so far, then gives the count.
  long Drain() {
    long seen = -1;
    while (seen != bytes_.load()) {
      seen = bytes_.load();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return seen;
  }

 private:
  int master_ = -1, slave_ = -1;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  std::thread reader_;
  std::atomic<long> bytes_{0};
};

// From starting the real program to its menu bar fully on the terminal: the process starts,
// loads a full data set and presents the first frame. Quit is typed afterwards, untimed.
void BM_StartToFirstFrame(benchmark::State& state) {
  const std::filesystem::path dir = FullDataFolder("torvex-bench-start");
  long frame_bytes = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kCols;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) std::abort();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(TORVEX_BIN, "torvex", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The key hints of the last row are the end of the first frame.
    std::string seen;
    char buffer[4096];
    while (seen.find("= select") == std::string::npos) {
      pollfd ready{master, POLLIN, 0};
      ssize_t n = poll(&ready, 1, 5000) == 1 ? read(master, buffer, sizeof buffer) : -1;
      if (n <= 0) {
        state.SkipWithError("the program showed no menu");
        break;
      }
      seen.append(buffer, static_cast<size_t>(n));
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    frame_bytes = static_cast<long>(seen.size());
    const char quit[] = "\x1b[D\x1b[A\r";  // Left to Quit, Up to "Quit this program", Enter
    if (write(master, quit, sizeof quit - 1) < 0) std::abort();
    while (read(master, buffer, sizeof buffer) > 0) {
    }
    waitpid(pid, nullptr, 0);
    close(master);
  }
  state.counters["bytes"] = static_cast<double>(frame_bytes);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// One move of a hi-lite bar down the items of the first pull-down menu, drawn where the menu
// bar draws them (inside the double-line box): the old line in normal colours, the new one
// hi-lited, and the frame presented. Only the two changed lines should be sent.
void BM_HiLiteBarMove(benchmark::State& state) {
  Pty pty;
  CursesTerminal terminal(pty.Out(), pty.In(), "xterm-256color");
  Screen screen(terminal);
  screen.SetScheme({{7, 1}, {0, 3}, {1, 7}});
  screen.Use(Role::kNormal);
  screen.Clear();
  const char* items[] = {" Update share prices     ", " Update dividend records ",
                         " Add a new fund to list  "};
  for (int i = 0; i < 3; ++i) {
    screen.Write(6 + i, 2, std::string(1, box::kDV) + " ");
    screen.Write(6 + i, 4, items[i]);
    screen.Write(6 + i, 29, std::string(" ") + box::kDV);
  }
  screen.Present();
  const long before = pty.Drain();
  int bar = 0;
  for (auto _ : state) {
    screen.Write(6 + bar, 4, items[bar], Role::kNormal);
    bar = (bar + 1) % 3;
    screen.Write(6 + bar, 4, items[bar], Role::kHiLite);
    screen.Present();
  }
  const long sent = pty.Drain() - before;
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kAvgIterations);
  terminal.Close();
}
BENCHMARK(BM_HiLiteBarMove);

}  // namespace
}  // namespace torvex
