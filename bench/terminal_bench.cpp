// The bytes and the time that one move of a hi-lite bar costs through the curses terminal, on
// a pseudo-terminal of 80x25 (floor.cpp compares the real program's figures with bare curses).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "benchdata.h"
#include "platform/curses_terminal.h"
#include "ui/screen.h"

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
