// What the user waits for at the terminal: the first frame after start-up, and the bytes sent
// for one move of a hi-lite bar. Runs the real curses terminal on a pseudo-terminal of 80x25.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "benchdata.h"
#include "core/mainmenu.h"
#include "core/screen.h"
#include "core/settings.h"
#include "platform/curses_terminal.h"
#include "platform/printer.h"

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
  // Keys as the terminal sends them, read by the program as typed ahead.
  void Type(const char* bytes) {
    if (write(master_, bytes, std::strlen(bytes)) < 0) std::abort();
  }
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

std::filesystem::path FullDataFolder(const char* name) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(dir);
  Store full;
  full.dir = dir;
  FillFull(full);
  SaveFiles(full, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                   DataFile::kDates, DataFile::kTables});
  return dir;
}

// A whole short session as the program runs it: loading the files, the menu bar on the
// terminal, and the three keys of Quit (Left, Up, Enter) typed ahead.
void BM_StartAndQuit(benchmark::State& state) {
  const std::filesystem::path dir = FullDataFolder("torvex-bench-start");
  Pty pty;
  for (auto _ : state) {
    Store store;
    store.dir = dir;
    LoadAllFiles(store);
    Settings settings = LoadSettings(dir);
    MenuBar menu;
    menu.SetTitle(settings.title);
    menu.SetTableLabels(store);
    SettingsPrinter printer(dir, settings.printer);
    CursesTerminal terminal(pty.Out(), pty.In(), "xterm-256color");
    Screen screen(terminal);
    App app{store, screen, settings, menu, printer, nullptr};
    ApplyDisplayMode(screen, terminal.Kind(), store);
    pty.Type("\x1b[D\x1b[A\r");
    menu.Run(app);
    terminal.Close();
  }
  state.counters["bytes"] = benchmark::Counter(
      static_cast<double>(pty.Drain()), benchmark::Counter::kAvgIterations);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartAndQuit)->Unit(benchmark::kMillisecond);

// One move of a hi-lite bar down a list of menu items: the old line in normal colours, the new
// one hi-lited, and the frame presented. Only the two changed lines should be sent.
void BM_HiLiteBarMove(benchmark::State& state) {
  Pty pty;
  CursesTerminal terminal(pty.Out(), pty.In(), "xterm-256color");
  Screen screen(terminal);
  screen.SetScheme({{7, 1}, {0, 3}, {1, 7}});
  screen.Use(Role::kNormal);
  screen.Clear();
  const char* items[] = {" Update share prices     ", " Update dividend records ",
                         " Add a new fund to list  "};
  for (int i = 0; i < 3; ++i) screen.Write(6 + i, 4, items[i]);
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
