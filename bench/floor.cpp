// TORVEX at the curses floor, like for like: each figure is the time the real program takes on a
// pseudo-terminal of 80x25, divided by the time a bare curses program (bare_curses.c) takes to
// show the same screens, linked the same way (curses and the C++ library linked in for the
// release build; the shared libraries for the package build). The two run in turns, in rounds
// (which goes first alternates), and a figure is the median of the rounds' ratios, so that a
// busy moment of the machine falls on both alike. At most 1.1 is the aim.
//
// The screens the bare program shows are the ones TORVEX's own screen code draws for the same
// keys, recorded here in-process; the bare program changes only the cells that change, so it
// does the curses part of each update and nothing else.
//
// Every program runs from a copy installed in the bench's own folder, as a user runs an
// installed program: the linker writes its output in small pieces, and the page cache keeps
// a file in the pieces it was written in, so the build's own file takes one page fault for
// every few pages of its first run where an installed copy (written whole, or read from the
// disk) takes one for a run of them (about 0.17 ms of TORVEX's first frame on this machine,
// the same bytes).
//
// TORVEX_FLOOR_ROUNDS sets the number of rounds (300 unless given). TORVEX_FLOOR_ONLY=first
// times the first frame alone; any other value times only the keys whose figure's name holds
// it ("bar", "menu", "table", "digit"), while working on one of them.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchdata.h"
#include "core/cp437.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "store/openrecord.h"
#include "store/settings.h"
#include "tradesdata.h"
#include "ui/app.h"
#include "ui/menubar.h"
#include "ui/screen.h"
#include "ui/startnotice.h"
#include "wiring/menuwiring.h"

extern char** environ;

namespace torvex {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "torvex_floor: %s\n", why.c_str());
  std::exit(1);
}

// --- The keys of a figure, as the screens get them and as a terminal sends them ---

struct Press {
  Key key;
  std::string bytes;
  bool timed = false;
};

Press Plain(Key key, std::string bytes, bool timed = false) {
  return {key, std::move(bytes), timed};
}
// The cursor keys as xterm sends them in the keypad mode that curses sets (terminfo's forms).
Press Down(bool timed = false) { return Plain(keys::kDown, "\x1bOB", timed); }
Press Right(bool timed = false) { return Plain(keys::kRight, "\x1bOC", timed); }
Press Enter(bool timed = false) { return Plain(keys::kEnter, "\r", timed); }
Press Esc() { return Plain(keys::kEsc, "\x1b"); }
Press Left() { return Plain(keys::kLeft, "\x1bOD"); }
Press Del() { return Plain(keys::kDel, "\x1b[3~"); }
Press Char(char c, bool timed = false) { return Plain(keys::Char(c), std::string(1, c), timed); }

// A figure: keys that lead to where it is measured (untimed), then keys that come back to the
// same screen, of which the timed ones are measured, round after round.
struct Figure {
  std::string name;
  std::vector<Press> lead;
  std::vector<Press> cycle;
};

// --- The screens TORVEX draws for the keys, recorded through its own screen code ---

struct Recorded {};  // the keys ran out

class RecordingTerminal : public Terminal {
 public:
  explicit RecordingTerminal(std::vector<Key> keys) : keys_(std::move(keys)) {}
  void Present(const Frame& frame) override { last_ = frame; }
  Key ReadKey() override {
    screens.push_back(last_);
    if (next_ == keys_.size()) throw Recorded{};
    return keys_[next_++];
  }
  bool KeyWaiting() override { return false; }
  DisplayKind Kind() override { return DisplayKind::kColour; }

  std::vector<Frame> screens;  // what shows while each key is awaited: the first frame first

 private:
  std::vector<Key> keys_;
  size_t next_ = 0;
  Frame last_;
};

// The screens shown before the first key and after each key, as the program started in dir
// shows them.
std::vector<Frame> RecordScreens(const std::filesystem::path& dir, const std::vector<Key>& keys) {
  OpenRecord record;
  OpenOptions options;
  options.write = true;
  options.backups = false;
  std::string error;
  if (!OpenRecordAt(dir, options, record, error)) Die(error);
  MenuBar menu;
  menu.SetTitle(record.settings.title);
  menu.SetTableLabels(record.store);
  WireMenu(menu);
  SettingsPrinter printer(dir, record.settings.printer, nullptr);
  RecordingTerminal terminal(keys);
  Screen screen(terminal);
  App app{record.store, screen, record.settings, menu, printer, nullptr};
  InstallNumberHelp(app);
  ApplyDisplayMode(screen, DisplayKind::kColour, record.store);
  ShowStartNotices(screen, {});
  try {
    menu.Run(app);
  } catch (const Recorded&) {
  }
  if (terminal.screens.size() != keys.size() + 1) Die("the menu ended before the keys did");
  return terminal.screens;
}

// The screens in the bare program's file: its colour pairs as TORVEX makes them on a terminal of
// 256 colours, each screen as the cells that differ from the one before.
void WriteScreens(const std::filesystem::path& file, const std::vector<Frame>& screens, int cycle) {
  constexpr int kCursesColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::vector<int32_t> words;
  std::map<int, std::pair<int, int>> pairs;
  auto pair_of = [&](uint8_t attr) {
    const int fg = attr & 15, bg = (attr >> 4) & 7;
    const int pair = 1 + bg * 16 + fg;
    pairs[pair] = {kCursesColour[fg & 7] + (fg >= 8 ? 8 : 0), kCursesColour[bg]};
    return pair;
  };
  std::vector<int32_t> body;
  body.push_back(static_cast<int32_t>(screens.size()));
  body.push_back(cycle);
  for (size_t s = 0; s < screens.size(); ++s) {
    const Frame& now = screens[s];
    body.push_back(now.cursor_visible ? 1 : 0);
    body.push_back(now.cursor_row - 1);
    body.push_back(now.cursor_col - 1);
    const size_t count_at = body.size();
    body.push_back(0);
    int count = 0;
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) {
        const Cell& cell = now.At(r, c);
        if (s > 0 && cell == screens[s - 1].At(r, c)) continue;
        uint8_t head[4] = {static_cast<uint8_t>(r - 1), static_cast<uint8_t>(c - 1),
                           static_cast<uint8_t>(pair_of(cell.attr)), 0};
        int32_t packed;
        std::memcpy(&packed, head, sizeof packed);
        body.push_back(packed);
        body.push_back(static_cast<int32_t>(Cp437ToUnicode(cell.ch)));
        ++count;
      }
    }
    body[count_at] = count;
  }
  words.push_back(static_cast<int32_t>(pairs.size()));
  for (const auto& [number, colours] : pairs) {
    words.push_back(number);
    words.push_back(colours.first);
    words.push_back(colours.second);
  }
  words.insert(words.end(), body.begin(), body.end());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(words.data()),
            static_cast<std::streamsize>(words.size() * sizeof(int32_t)));
  if (!out) Die("cannot write " + file.string());
}

// --- A program on a pseudo-terminal of its own ---

// The processors the bench may use. The two programs compared in a round run on the same one
// (a different one from round to round): on a machine of many processors, processors differ
// in speed and in how soon they wake, and which one a program was given moved a single
// figure by a tenth or more from one run to the next.
std::vector<int> Processors() {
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
int ProcessorFor(int n) {
  static const std::vector<int> cpus = Processors();
  if (cpus.empty()) return -1;
  const int count = static_cast<int>(cpus.size());
  return cpus[static_cast<size_t>(((n % count) + count) % count)];
}

class Session {
 public:
  Session(const std::string& binary, const std::vector<std::string>& args,
          const std::filesystem::path& dir, int cpu = -1)
      : begin_(Clock::now()) {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kCols;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) Die("forkpty failed");
    if (pid_ == 0) {
      if (cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
      }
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

  // Seconds from the start until text has arrived (nothing when it did not within 5 s).
  std::optional<double> Until(const std::string& text) {
    while (seen_.find(text) == std::string::npos) {
      if (!ReadSome(5000)) return std::nullopt;
    }
    return Seconds(last_read_ - begin_);
  }
  // Sends keys, then reads what they bring. Gives the seconds from the keys to the last byte,
  // and the bytes.
  std::pair<double, long> Type(const std::string& keys, long expected = -1) {
    seen_.clear();
    const Clock::time_point sent = Clock::now();
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      Die("cannot type on the pseudo-terminal");
    }
    last_read_ = sent;
    // Until the expected bytes are in and no more are waiting; with none expected, or when
    // fewer come (a program may draw a frame a little differently once), until the output has
    // been quiet for longer than the wait that tells a lone Esc from a key's sequence.
    while (true) {
      const long got = static_cast<long>(seen_.size());
      if (!ReadSome(expected >= 0 && got >= expected ? 0 : 60)) break;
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
  // Reads until the program has been quiet for longer than the wait for an Esc sequence.
  void Settle() { Drain(60); }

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

// --- The figures ---

// A copy of the program written in one piece, as installing it writes it: its path.
std::string Installed(const std::string& binary, const std::filesystem::path& folder) {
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

struct Build {
  const char* name;
  std::string torvex;
  std::string bare;
};

constexpr const char* kHints = "= select";  // the end of the first frame's last row

int Rounds() {
  const char* text = std::getenv("TORVEX_FLOOR_ROUNDS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : 300;
}

// From the start of the program to its first frame on the terminal.
// What a figure's update sent to the terminal.
struct Bytes {
  long torvex = 0;
  long bare = 0;
};

struct Ratio {
  double ratio = 0;
  double torvex_ms = 0;  // the medians of the two programs' times
  double bare_ms = 0;
};

// The median of the rounds' ratios, with the medians of the times.
Ratio RatioOf(const std::vector<double>& torvex, const std::vector<double>& bare) {
  std::vector<double> ratios;
  for (size_t i = 0; i < torvex.size(); ++i) ratios.push_back(torvex[i] / bare[i]);
  return {Median(ratios), 1000 * Median(torvex), 1000 * Median(bare)};
}

Ratio FirstFrameRatio(const Build& build, const std::filesystem::path& dir,
                      const std::filesystem::path& screens, int rounds, Bytes& bytes) {
  std::vector<double> torvex_times, bare_times;
  for (int round = -5; round < rounds; ++round) {
    double torvex = 0, bare = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool torvex_turn = (turn == 0) == (round % 2 == 0);
      std::optional<double> t;
      {
        Session session(
            torvex_turn ? build.torvex : build.bare,
            torvex_turn ? std::vector<std::string>{} : std::vector<std::string>{screens.string()},
            dir, ProcessorFor(round));
        t = session.Until(kHints);
        (torvex_turn ? bytes.torvex : bytes.bare) = session.Bytes();
      }
      if (!t) Die(std::string(torvex_turn ? "TORVEX" : "the bare program") + " showed no menu");
      (torvex_turn ? torvex : bare) = *t;
    }
    if (round >= 0) {
      torvex_times.push_back(torvex);
      bare_times.push_back(bare);
    }
  }
  return RatioOf(torvex_times, bare_times);
}

std::vector<Key> KeysOf(const Figure& figure) {
  std::vector<Key> keys;
  for (const Press& p : figure.lead) keys.push_back(p.key);
  for (const Press& p : figure.cycle) keys.push_back(p.key);
  return keys;
}

// The timed keys of a figure: both programs started, led to the place, each cycle key typed on
// both in turns; a timed key's ratio is TORVEX's time over the bare program's.
Ratio KeyRatio(const Build& build, const Figure& figure, const std::filesystem::path& dir,
               const std::filesystem::path& work, int rounds, Bytes& bytes) {
  const std::vector<Frame> screens = RecordScreens(dir, KeysOf(figure));
  const size_t lead = figure.lead.size();
  const Frame &end = screens.back(), &start = screens[lead];
  const bool same = end.cells == start.cells && end.cursor_visible == start.cursor_visible &&
                    (!end.cursor_visible ||
                     (end.cursor_row == start.cursor_row && end.cursor_col == start.cursor_col));
  if (!same) Die(figure.name + ": the keys of the cycle do not come back to its first screen");
  std::string file_name = figure.name + ".screens";
  std::replace(file_name.begin(), file_name.end(), ' ', '-');
  const std::filesystem::path file = work / file_name;
  // Past the last screen the bare program goes back to the first screen after the lead.
  WriteScreens(file, screens, static_cast<int>(lead) + 1);

  // The rounds are spread over pairs of programs started afresh: one pair keeps for all its
  // rounds whatever the machine gave it (processors, caches, the order its pages came in),
  // which moved a figure of a single pair by a tenth from one run of the bench to the next.
  constexpr int kPairs = 8;
  std::vector<double> torvex_times, bare_times;
  for (int pair = 0; pair < kPairs; ++pair) {
    Session torvex(build.torvex, {}, dir, ProcessorFor(pair));
    Session bare(build.bare, {file.string()}, dir, ProcessorFor(pair));
    if (!torvex.Until(kHints) || !bare.Until(kHints)) Die(figure.name + ": no menu");
    // What the first frame sends after the hints (TORVEX sends a few bytes more) must not count
    // as the first key's: a key taught to expect more bytes than it later brings waited out the
    // quiet time every round, and the key after that wait started cold (a tenth on the figure).
    torvex.Settle();
    bare.Settle();
    for (const Press& p : figure.lead) {
      torvex.Type(p.bytes);
      bare.Type(p.bytes);
    }
    // One cycle learns how many bytes each key brings from each program.
    std::vector<long> torvex_expected, bare_expected;
    for (const Press& p : figure.cycle) {
      torvex_expected.push_back(torvex.Type(p.bytes).second);
      bare_expected.push_back(bare.Type(p.bytes).second);
      if (pair == 0 && std::getenv("TORVEX_FLOOR_DEBUG") != nullptr) {
        std::fprintf(stderr, "[%s: %ld / %ld bytes]", figure.name.c_str(), torvex_expected.back(),
                     bare_expected.back());
      }
    }
    const int pair_rounds = (rounds * (pair + 1)) / kPairs - (rounds * pair) / kPairs;
    for (int round = 0; round < pair_rounds;) {
      for (size_t k = 0; k < figure.cycle.size(); ++k) {
        const Press& p = figure.cycle[k];
        double t = 0, b = 0;
        if (round % 2 == 0) {
          t = torvex.Type(p.bytes, torvex_expected[k]).first;
          b = bare.Type(p.bytes, bare_expected[k]).first;
        } else {
          b = bare.Type(p.bytes, bare_expected[k]).first;
          t = torvex.Type(p.bytes, torvex_expected[k]).first;
        }
        if (p.timed) {
          torvex_times.push_back(t);
          bare_times.push_back(b);
          bytes = {torvex_expected[k], bare_expected[k]};
          ++round;
        }
      }
    }
  }
  return RatioOf(torvex_times, bare_times);
}

// The next month's end after the newest date of the record, as the date field takes it.
std::string NextMonthEnd(const std::filesystem::path& dir) {
  OpenRecord record;
  std::string error;
  if (!OpenRecordAt(dir, {}, record, error)) Die(error);
  const std::string newest = record.store.PriceDate(1).date_text.Str();  // MM/DD/YY
  int month = std::stoi(newest.substr(0, 2)) % 12 + 1;
  int year = std::stoi(newest.substr(6, 2)) + (month == 1 ? 1 : 0);
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int day = kDays[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
  char text[32];
  std::snprintf(text, sizeof text, "%02d%02d%02d", month, day, year % 100);
  return text;
}

std::vector<Figure> Figures(const std::filesystem::path& dir) {
  std::vector<Figure> figures;
  // The bar down the three items of the first pull-down menu.
  figures.push_back({"a bar move", {}, {Down(true), Down(true), Down(true)}});
  // Round the five pull-down menus.
  figures.push_back(
      {"a menu change", {}, {Right(true), Right(true), Right(true), Right(true), Right(true)}});
  // Table 1 from its list of dates (Enter on the newest date), and back to the menu.
  figures.push_back({"opening table 1", {Right(), Right()}, {Enter(), Enter(true), Esc()}});
  // A digit in the first price field of the monthly update, then Left and Del take it away.
  Figure digit{"the digit echo", {Enter()}, {Char('5', true), Left(), Del()}};
  for (char c : NextMonthEnd(dir)) digit.lead.push_back(Char(c));
  digit.lead.push_back(Enter());
  figures.push_back(digit);
  return figures;
}

// A whole monthly update on a copy of the record, from the start to the end of the program:
// the bytes that went to the terminal.
long MonthlySessionBytes(const Build& build, const std::filesystem::path& dir,
                         const std::filesystem::path& work) {
  const std::filesystem::path copy = work / "monthly";
  std::filesystem::remove_all(copy);
  std::filesystem::copy(dir, copy);
  Session session(build.torvex, {}, copy);
  if (!session.Until(kHints)) Die("the monthly update: no menu");
  long bytes = session.Bytes();
  auto type = [&](const std::string& keys) { bytes += session.Type(keys).second; };
  type("\r");
  for (char c : NextMonthEnd(copy)) type(std::string(1, c));
  type("\r");
  OpenRecord record;
  std::string error;
  if (!OpenRecordAt(copy, {}, record, error)) Die(error);
  for (int p = 0; p <= record.store.FundCount(); ++p) {
    for (char c : std::string("12.5")) type(std::string(1, c));
    type("\r");
  }
  type("\r");      // accept the prices shown
  type("\x1bOD");  // to Quit
  type("\x1bOA");  // " Quit this program "
  session.Type("\r");
  bytes += session.UntilEnd();
  std::filesystem::remove_all(copy);
  return bytes;
}

// The program of that name on the PATH, or "" when there is none.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::filesystem::path candidate =
        std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (!candidate.parent_path().empty() && access(candidate.c_str(), X_OK) == 0)
      return candidate.string();
    start = end + 1;
  }
  return "";
}

// How long a command takes, its output thrown away.
double RunSeconds(const std::vector<std::string>& argv, int* exit_status = nullptr) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const Clock::time_point begin = Clock::now();
  pid_t pid;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    Die("cannot start " + argv[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (exit_status != nullptr) *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return Seconds(Clock::now() - begin);
}

// A command against another (/bin/true, or the peer a user would run instead), started in
// turns: the median of the rounds' ratios.
double CommandRatio(const std::vector<std::string>& command, int rounds,
                    const std::vector<std::string>& floor = {"/bin/true"}) {
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    double c = 0, t = 0;
    if (round % 2 == 0) {
      c = RunSeconds(command);
      t = RunSeconds(floor);
    } else {
      t = RunSeconds(floor);
      c = RunSeconds(command);
    }
    ratios.push_back(c / t);
  }
  return Median(ratios);
}

// The median time of a command over rounds.
double MedianSeconds(const std::vector<std::string>& command, int rounds) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) times.push_back(RunSeconds(command));
  return Median(times);
}

// The holdings, returns and income reports of 10,000 trades of the 16 funds, against /bin/true
// (interleaved rounds) and against hledger's roi over the same trades as a journal. hledger
// takes minutes over so many trades, so it runs once (TORVEX_FLOOR_PEER_ROUNDS for more) and
// each report's median time is set against it.
void HoldingsFigures(const std::string& data_tool, const std::filesystem::path& dir,
                     const std::filesystem::path& work, int rounds) {
  Store store;
  store.dir = dir;
  LoadAllFiles(store);
  const std::filesystem::path journal_file = work / "trades.journal";
  std::ofstream(journal_file) << WriteBenchTrades(dir, store);
  const std::string hledger = FindOnPath("hledger");
  double roi = 0;
  if (!hledger.empty()) {
    const char* peer_rounds = std::getenv("TORVEX_FLOOR_PEER_ROUNDS");
    roi = MedianSeconds({hledger, "-f", journal_file.string(), "roi", "--inv", "assets:inv",
                         "--pnl", "income|expenses", "--value=end,USD"},
                        peer_rounds != nullptr ? std::max(1, std::atoi(peer_rounds)) : 1);
  }
  std::printf("\n  the reports of %d trades of 16 funds (at most 3 x /bin/true is the aim):\n",
              kBenchTrades);
  for (const char* kind : {"holdings", "returns", "income"}) {
    const std::vector<std::string> report = {data_tool, "report", dir.string(), "--kind", kind};
    // A report that refuses would be timed as a quick one.
    int status = 0;
    RunSeconds(report, &status);
    if (status != 0) Die(std::string("report --kind ") + kind + " failed on the bench's trades");
    std::printf("  report --kind %-8s %.2f x /bin/true", kind, CommandRatio(report, rounds));
    if (roi > 0) std::printf("; %.5f x hledger roi", MedianSeconds(report, rounds) / roi);
    std::printf("\n");
    std::fflush(stdout);
  }
  if (hledger.empty()) {
    std::printf("  (hledger is not installed: no ratio against its roi)\n");
  } else {
    std::printf("  (hledger roi over the same trades: %.1f s)\n", roi);
  }
  std::filesystem::remove(dir / kTradesFile);
}

// TORVEX_FLOOR_ONLY=holdings: those figures alone.
int HoldingsAlone(const std::string& data_tool, const std::filesystem::path& dir,
                  const std::filesystem::path& work, int rounds) {
  HoldingsFigures(data_tool, dir, work, rounds);
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(work);
  return 0;
}

}  // namespace
}  // namespace torvex

int main() {
  using namespace torvex;
  const int rounds = Rounds();
  // The folder as a user has it after a hundred changes: the full record and its backups.
  const std::filesystem::path dir = FolderWithBackups("torvex-floor");
  {
    // torvex.ini as init writes it: the start reads and checks it.
    std::ofstream ini(dir / kSettingsFile);
    ini << SettingsFileText("Fund Performance");
    if (!ini) Die("cannot write torvex.ini");
  }
  const std::filesystem::path work = FullDataFolder("torvex-floor-work");
  const std::filesystem::path bin = work / "installed";
  const std::vector<Build> builds = {
      {"release (static)", Installed(TORVEX_BIN, bin), Installed(BARE_STATIC_BIN, bin)},
      {"package (shared)", Installed(TORVEX_PACKAGE_BIN, bin), Installed(BARE_SHARED_BIN, bin)},
  };
  // The first frame alone: the bare program's file holds that screen only.
  const std::vector<Frame> first = RecordScreens(dir, {keys::kDown});
  const std::filesystem::path first_file = work / "first.screens";
  WriteScreens(first_file, {first[0], first[0]}, 1);

  std::printf(
      "TORVEX against a bare curses program linked alike, %d rounds (median of the "
      "rounds' ratios; at most 1.1 is the aim)\n\n",
      rounds);
  std::printf("  %-18s", "");
  for (const Build& b : builds) std::printf("  %-28s", b.name);
  std::printf("  bytes (bare)\n");
  auto show = [](const Ratio& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.3f / %.3f ms)", r.ratio, r.torvex_ms, r.bare_ms);
    std::printf("  %-28s", text);
    std::fflush(stdout);
  };
  std::fflush(stdout);
  const char* only_text = std::getenv("TORVEX_FLOOR_ONLY");
  const std::string only = only_text != nullptr ? only_text : "";
  const bool first_only = only == "first";
  if (only == "holdings") return HoldingsAlone(Installed(TORVEX_DATA_BIN, bin), dir, work, rounds);
  Bytes bytes;
  if (only.empty() || first_only) {
    std::printf("  %-18s", "first frame");
    for (const Build& b : builds) show(FirstFrameRatio(b, dir, first_file, rounds, bytes));
    std::printf("  %ld (%ld)\n", bytes.torvex, bytes.bare);
  }
  for (const Figure& figure : first_only ? std::vector<Figure>{} : Figures(dir)) {
    if (!only.empty() && figure.name.find(only) == std::string::npos) continue;
    std::printf("  %-18s", figure.name.c_str());
    for (const Build& b : builds) show(KeyRatio(b, figure, dir, work, rounds, bytes));
    std::printf("  %ld (%ld)\n", bytes.torvex, bytes.bare);
  }
  auto clean = [&] {
    if (std::getenv("TORVEX_FLOOR_DEBUG") != nullptr) return;
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(work);
  };
  if (!only.empty()) {
    clean();
    return 0;
  }
  std::printf("\n  a whole monthly update (release build): %ld bytes on the line\n",
              MonthlySessionBytes(builds[0], dir, work));
  const std::string data_tool = Installed(TORVEX_DATA_BIN, bin);
  std::printf("  torvex-data check: %.2f x /bin/true; export: %.2f x /bin/true (at most 2)\n",
              CommandRatio({data_tool, "check", dir.string()}, rounds),
              CommandRatio({data_tool, "export", dir.string()}, rounds));
  HoldingsFigures(data_tool, dir, work, rounds);
  clean();
  return 0;
}
