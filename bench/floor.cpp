// TORVEX at the curses floor, like for like: each figure is the time the real program takes on a
// pseudo-terminal of 80x25, divided by the time a bare curses program (bare_curses.c) takes to
// show the same screens, linked the same way and loading only what it uses (curses linked in
// for the release build; the shared curses for the package build). The two run in turns, in
// rounds (which goes first alternates), on the same processor, and a figure is the median of
// the rounds' ratios, so that a busy moment of the machine falls on both alike. At most 1.1 is
// the aim.
//
// The screens the bare program shows are the ones TORVEX's own screen code draws for the same
// keys, recorded here in-process; the bare program changes only the cells that change, so it
// does the curses part of each update and nothing else.
//
// Both work in a folder as a user has it after a year (YearOldFolder): the start is timed
// until the output goes quiet and until a key typed at the first frame is answered, since a
// program that draws first and reads its files after is not ready when it looks it.
//
// TORVEX_FLOOR_ROUNDS sets the number of rounds (300 unless given). TORVEX_FLOOR_ONLY=start
// times the start alone, bytes the monthly update's bytes, idle the wake-ups at the menu; any
// other value times only the keys whose figure's name holds it ("bar", "menu", "table",
// "digit"), while working on one of them. TORVEX_FLOOR_IDLE sets the idle seconds (20);
// TORVEX_FLOOR_NO_ARCHIVE takes the archive away, to show what reading it costs.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "benchdata.h"
#include "core/cp437.h"
#include "platform/printer.h"
#include "platform/terminal.h"
#include "session.h"
#include "store/openrecord.h"
#include "store/settings.h"
#include "ui/app.h"
#include "ui/menubar.h"
#include "ui/screen.h"
#include "ui/startnotice.h"
#include "wiring/menuwiring.h"

namespace torvex {
namespace {

using namespace bench;

constexpr const char* kHints = "= select";  // the end of the first frame's last row
// The cursor key Down as xterm sends it in the keypad mode that curses sets.
constexpr const char* kDownBytes = "\x1bOB";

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
Press Down(bool timed = false) { return Plain(keys::kDown, kDownBytes, timed); }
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

// --- The figures ---

struct Build {
  const char* name;
  std::string torvex;
  std::string bare;
};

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

// The start as the user waits for it, from the moment the program is started: until its
// output has gone quiet (the first frame and whatever follows it), and until a key typed the
// moment the first frame's last row is in has been answered to its last byte (a program that
// still reads its files after the first frame answers it late).
struct StartRatios {
  Ratio quiet;
  Ratio key;
};

double StartOnce(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& dir, int cpu, bool key, long& bytes) {
  Session session(program, args, dir, cpu);
  if (!session.Until(kHints)) Die(program + " showed no menu");
  if (key) session.Send(kDownBytes);
  const double t = session.UntilQuiet();
  bytes = session.Bytes();
  return t;
}

StartRatios StartRatiosOf(const Build& build, const std::filesystem::path& dir,
                          const std::filesystem::path& screens, int rounds, Bytes& quiet_bytes,
                          Bytes& key_bytes) {
  std::vector<double> torvex_quiet, bare_quiet, torvex_key, bare_key;
  const std::vector<std::string> bare_args{screens.string()};
  for (int round = -5; round < rounds; ++round) {
    const int cpu = ProcessorFor(round);
    for (const bool key : {false, true}) {
      Bytes& bytes = key ? key_bytes : quiet_bytes;
      double torvex = 0, bare = 0;
      if (round % 2 == 0) {
        torvex = StartOnce(build.torvex, {}, dir, cpu, key, bytes.torvex);
        bare = StartOnce(build.bare, bare_args, dir, cpu, key, bytes.bare);
      } else {
        bare = StartOnce(build.bare, bare_args, dir, cpu, key, bytes.bare);
        torvex = StartOnce(build.torvex, {}, dir, cpu, key, bytes.torvex);
      }
      if (round < 0) continue;
      (key ? torvex_key : torvex_quiet).push_back(torvex);
      (key ? bare_key : bare_quiet).push_back(bare);
    }
  }
  return {RatioOf(torvex_quiet, bare_quiet), RatioOf(torvex_key, bare_key)};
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

// A whole monthly update on copies of the record, typed at both programs: what went to the
// terminal from the start to the Enter on " Quit this program " (and, for TORVEX, to its
// end), in all and for the first frame, a digit and an Enter in the price column (the medians).
struct SessionBytes {
  Bytes all, first, digit, enter;
  long torvex_end = 0;
};

std::vector<Press> MonthlyKeys(const std::filesystem::path& dir) {
  std::vector<Press> keys{Enter()};
  for (char c : NextMonthEnd(dir)) keys.push_back(Char(c));
  keys.push_back(Enter());
  OpenRecord record;
  std::string error;
  if (!OpenRecordAt(dir, {}, record, error)) Die(error);
  for (int p = 0; p <= record.store.FundCount(); ++p) {
    for (char c : std::string("12.5")) keys.push_back(Char(c, true));
    keys.push_back(Enter(true));
  }
  keys.push_back(Enter());                     // accept the prices shown
  keys.push_back(Left());                      // to Quit
  keys.push_back(Plain(keys::kUp, "\x1bOA"));  // " Quit this program "
  return keys;
}

SessionBytes MonthlySessionBytes(const Build& build, const std::filesystem::path& dir,
                                 const std::filesystem::path& work) {
  const std::filesystem::path copy = work / "monthly";
  const std::vector<Press> keys = MonthlyKeys(dir);
  std::vector<Key> plain;
  for (const Press& p : keys) plain.push_back(p.key);
  std::filesystem::remove_all(copy);
  std::filesystem::copy(dir, copy, std::filesystem::copy_options::recursive);
  const std::filesystem::path file = work / "monthly.screens";
  WriteScreens(file, RecordScreens(copy, plain), 1);
  std::filesystem::remove_all(copy);
  std::filesystem::copy(dir, copy, std::filesystem::copy_options::recursive);

  SessionBytes bytes;
  std::vector<double> digits[2], enters[2];
  for (const bool torvex : {true, false}) {
    Session session(torvex ? build.torvex : build.bare,
                    torvex ? std::vector<std::string>{} : std::vector<std::string>{file.string()},
                    copy);
    if (!session.Until(kHints)) Die("the monthly update: no menu");
    session.UntilQuiet();
    long all = session.Bytes();
    (torvex ? bytes.first.torvex : bytes.first.bare) = all;
    for (const Press& p : keys) {
      const long sent = session.Type(p.bytes).second;
      all += sent;
      if (p.timed) (p.bytes == "\r" ? enters : digits)[torvex].push_back(sent);
    }
    (torvex ? bytes.all.torvex : bytes.all.bare) = all;
    if (torvex) {
      session.Send("\r");
      bytes.torvex_end = session.UntilEnd();
    }
  }
  bytes.digit = {static_cast<long>(Median(digits[1])), static_cast<long>(Median(digits[0]))};
  bytes.enter = {static_cast<long>(Median(enters[1])), static_cast<long>(Median(enters[0]))};
  std::filesystem::remove_all(copy);
  return bytes;
}

// How often a program idle at the menu wakes up (the voluntary context switches of the process
// over the seconds given: each wait that ends without a key is one).
long ContextSwitches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  long total = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
        line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      total += std::atol(line.c_str() + line.find(':') + 1);
    }
  }
  return total;
}

// Both programs idle at the menu side by side for the seconds given: their wake-ups.
Bytes IdleWakeUps(const Build& build, const std::filesystem::path& screens,
                  const std::filesystem::path& dir, int seconds) {
  Session torvex(build.torvex, {}, dir);
  Session bare(build.bare, {screens.string()}, dir);
  if (!torvex.Until(kHints) || !bare.Until(kHints)) Die("idle: no menu");
  torvex.Settle();
  bare.Settle();
  const long torvex_before = ContextSwitches(torvex.pid()),
             bare_before = ContextSwitches(bare.pid());
  sleep(static_cast<unsigned>(seconds));
  return {ContextSwitches(torvex.pid()) - torvex_before, ContextSwitches(bare.pid()) - bare_before};
}

}  // namespace
}  // namespace torvex

int main() {
  using namespace torvex;
  using namespace torvex::bench;
  const int rounds = Rounds(300);
  const std::filesystem::path dir = YearOldFolder("torvex-floor");
  if (std::getenv("TORVEX_FLOOR_NO_ARCHIVE") != nullptr)
    std::filesystem::remove(dir / "archive.csv");
  const std::filesystem::path work = FullDataFolder("torvex-floor-work");
  const std::filesystem::path bin = work / "installed";
  const std::vector<Build> builds = {
      {"release (static)", Installed(TORVEX_BIN, bin), Installed(BARE_STATIC_BIN, bin)},
      {"package (shared)", Installed(TORVEX_PACKAGE_BIN, bin), Installed(BARE_SHARED_BIN, bin)},
  };
  // The start: the bare program's file holds the first screen and the one after Down.
  const std::filesystem::path start_file = work / "start.screens";
  WriteScreens(start_file, RecordScreens(dir, {keys::kDown}), 1);

  std::printf(
      "TORVEX against a bare curses program linked alike, %d rounds (median of the "
      "rounds' ratios; at most 1.1 is the aim), on a folder a year old\n\n",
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
  auto row = [&](const char* name, const std::vector<Ratio>& ratios, const Bytes& bytes) {
    std::printf("  %-18s", name);
    for (const Ratio& r : ratios) show(r);
    std::printf("  %ld (%ld)\n", bytes.torvex, bytes.bare);
  };
  std::fflush(stdout);
  const char* only_text = std::getenv("TORVEX_FLOOR_ONLY");
  const std::string only = only_text != nullptr ? only_text : "";
  const bool start_only = only == "start";
  if (only.empty() || start_only) {
    Bytes quiet_bytes, key_bytes;
    std::vector<StartRatios> starts;
    for (const Build& b : builds) {
      starts.push_back(StartRatiosOf(b, dir, start_file, rounds, quiet_bytes, key_bytes));
    }
    row("start, quiet", {starts[0].quiet, starts[1].quiet}, quiet_bytes);
    row("start, first key", {starts[0].key, starts[1].key}, key_bytes);
  }
  for (const Figure& figure : start_only ? std::vector<Figure>{} : Figures(dir)) {
    if (!only.empty() && figure.name.find(only) == std::string::npos) continue;
    Bytes bytes;
    std::vector<Ratio> ratios;
    for (const Build& b : builds) ratios.push_back(KeyRatio(b, figure, dir, work, rounds, bytes));
    row(figure.name.c_str(), ratios, bytes);
  }
  auto clean = [&] {
    if (std::getenv("TORVEX_FLOOR_DEBUG") != nullptr) return;
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(work);
  };
  if (!only.empty() && only != "bytes" && only != "idle") {
    clean();
    return 0;
  }
  if (only.empty() || only == "bytes") {
    const SessionBytes b = MonthlySessionBytes(builds[0], dir, work);
    std::printf(
        "\n  a whole monthly update (release build, at most 6000): %ld bytes to Quit, the bare "
        "program %ld; then %ld to the end\n"
        "    the first frame %ld (%ld), a digit %ld (%ld), an Enter in the price column %ld "
        "(%ld)\n",
        b.all.torvex, b.all.bare, b.torvex_end, b.first.torvex, b.first.bare, b.digit.torvex,
        b.digit.bare, b.enter.torvex, b.enter.bare);
  }
  if (only.empty() || only == "idle") {
    const char* seconds_text = std::getenv("TORVEX_FLOOR_IDLE");
    const int seconds = seconds_text != nullptr ? std::atoi(seconds_text) : 20;
    const Bytes wakes = IdleWakeUps(builds[0], start_file, dir, seconds);
    std::printf("  idle at the menu for %d s (release build): %ld wake-ups, the bare program %ld\n",
                seconds, wakes.torvex, wakes.bare);
  }
  clean();
  return 0;
}
