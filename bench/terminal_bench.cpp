// What the user waits for at the terminal: the first frame after start-up, and the bytes sent
// for one move of a hi-lite bar. Both run on a pseudo-terminal of 80x25.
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
#include "ui/screen.h"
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

// A program started on a fresh 80x25 pseudo-terminal in a folder, until the key hints of the
// last row of its first frame have arrived.
struct FirstFrame {
  double seconds = 0;  // from the fork to the hints on the terminal
  long bytes = 0;      // what the terminal was sent until then
};

std::optional<FirstFrame> StartToFirstFrame(const char* binary, const std::filesystem::path& dir) {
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
    execl(binary, binary, static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  char buffer[4096];
  bool shown = true;
  while (seen.find("= select") == std::string::npos) {
    pollfd ready{master, POLLIN, 0};
    ssize_t n = poll(&ready, 1, 5000) == 1 ? read(master, buffer, sizeof buffer) : -1;
    if (n <= 0) {
      shown = false;
      break;
    }
    seen.append(buffer, static_cast<size_t>(n));
  }
  FirstFrame frame{std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(),
                   static_cast<long>(seen.size())};
  // Untimed: Left to Quit, Up to "Quit this program", Enter (the bare program ends on the
  // first key).
  const char quit[] = "\x1b[D\x1b[A\r";
  if (write(master, quit, sizeof quit - 1) < 0) std::abort();
  while (read(master, buffer, sizeof buffer) > 0) {
  }
  waitpid(pid, nullptr, 0);
  close(master);
  if (!shown) return std::nullopt;
  return frame;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// From starting the real program to its menu bar fully on the terminal: the process starts,
// loads a full data set and presents the first frame. Quit is typed afterwards, untimed.
void BM_StartToFirstFrame(benchmark::State& state) {
  const std::filesystem::path dir = FullDataFolder("torvex-bench-start");
  long frame_bytes = 0;
  for (auto _ : state) {
    std::optional<FirstFrame> frame = StartToFirstFrame(TORVEX_BIN, dir);
    if (!frame) {
      state.SkipWithError("the program showed no menu");
      break;
    }
    state.SetIterationTime(frame->seconds);
    frame_bytes = frame->bytes;
  }
  state.counters["bytes"] = static_cast<double>(frame_bytes);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// TORVEX on the full record against the floor, a bare curses program that fills the screen
// once: both started in turns (which one goes first alternates), so that a busy moment of the
// machine falls on both alike, and compared by their medians. The ratio is the figure to
// watch; it should stay at or under 1.1.
void BM_StartUpAgainstBareCurses(benchmark::State& state) {
  constexpr int kWarmUp = 10;
  constexpr int kTurns = 400;
  const std::filesystem::path dir = FullDataFolder("torvex-bench-against-bare");
  std::vector<double> torvex, bare;
  for (auto _ : state) {
    for (int turn = 0; turn < kWarmUp + kTurns; ++turn) {
      const bool torvex_first = turn % 2 == 0;
      std::optional<FirstFrame> first =
          StartToFirstFrame(torvex_first ? TORVEX_BIN : BARE_BIN, dir);
      std::optional<FirstFrame> second =
          StartToFirstFrame(torvex_first ? BARE_BIN : TORVEX_BIN, dir);
      if (!first || !second) {
        state.SkipWithError("a program showed no screen");
        break;
      }
      if (turn < kWarmUp) continue;
      torvex.push_back(torvex_first ? first->seconds : second->seconds);
      bare.push_back(torvex_first ? second->seconds : first->seconds);
    }
  }
  if (!torvex.empty()) {
    const double torvex_ms = 1000 * Median(torvex), bare_ms = 1000 * Median(bare);
    state.counters["torvex_ms"] = torvex_ms;
    state.counters["bare_ms"] = bare_ms;
    state.counters["ratio"] = torvex_ms / bare_ms;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartUpAgainstBareCurses)->Iterations(1)->Unit(benchmark::kMillisecond);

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
