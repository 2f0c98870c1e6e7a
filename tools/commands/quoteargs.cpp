#include "commands/quoteargs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands/output.h"
#include "platform/filekind.h"

namespace torvex::cli {

namespace {

constexpr size_t kProblemsShown = 20;

std::string IdentityOf(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// The identity of a quote file named on the command line; empty for the standard input.
std::string IdentityOfFile(const std::string& file) {
  struct stat st {};
  if (file == "-" || ::stat(file.c_str(), &st) != 0) return "";
  return IdentityOf(st);
}

// A file that a journal includes: a regular file, opened without waiting (a FIFO never blocks
// the reading), read up to what the files before it have left of the limit.
bool OpenIncluded(const std::string& path, size_t max_bytes, exchange::IncludedFile& file) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    file.why = std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) file.why = std::strerror(errno);
  if (ok && !S_ISREG(st.st_mode)) {
    file.why = std::string(FileKindOf(st.st_mode)) + ", not a file of quotes";
    ok = false;
  }
  if (ok && static_cast<uint64_t>(st.st_size) > max_bytes) {
    file.why = "the file and those that include it come to more than 8 MiB";
    ok = false;
  }
  char buffer[65536];
  while (ok) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      file.why = std::strerror(errno);
      ok = false;
    } else if (got == 0) {
      break;
    } else {
      file.text.append(buffer, static_cast<size_t>(got));
      if (file.text.size() > max_bytes) {
        file.why = "the file and those that include it come to more than 8 MiB";
        ok = false;
      }
    }
  }
  ::close(fd);
  if (ok) file.identity = IdentityOf(st);
  return ok;
}

}  // namespace

void PrintProblems(const std::vector<std::string>& problems) {
  for (size_t i = 0; i < problems.size() && i < kProblemsShown; ++i) {
    std::fprintf(stderr, "torvex-data: %s\n", problems[i].c_str());
  }
  if (problems.size() > kProblemsShown) {
    std::fprintf(stderr, "torvex-data: ... and %zu more problems\n",
                 problems.size() - kProblemsShown);
  }
}

int ReadQuoteArgs(const Args& args, const char* command, QuoteArgs& in) {
  for (const std::string& pair : args.Values("--symbol")) {
    if (!SplitSymbolPair(pair)) {
      return Usage("--symbol takes SYMBOL=NAME, not \"" + pair + "\"", command);
    }
    in.symbol_args.push_back(pair);
  }
  std::vector<std::string> problems;
  for (const std::string& file : args.Values("--quotes")) {
    std::string text, error;
    if (!ReadInput(file, text, error)) {
      problems.push_back(error);
      continue;
    }
    exchange::ReadQuoteFile(file == "-" ? "standard input" : file, text, in.quotes, OpenIncluded,
                            IdentityOfFile(file));
  }
  exchange::FinishQuotes(in.quotes);
  problems.insert(problems.end(), in.quotes.problems.begin(), in.quotes.problems.end());
  if (problems.empty()) return 0;
  PrintProblems(problems);
  return Fail("the quotes were refused, no file was written");
}

std::vector<std::string> SymbolLineProblems(const Settings& settings) {
  std::vector<std::string> problems;
  const auto line_of = [&](size_t i) {
    return i < settings.symbol_lines.size() ? settings.symbol_lines[i] : 0;
  };
  for (size_t i = 1; i < settings.symbols.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      const auto& [symbol, name] = settings.symbols[i];
      if (!exchange::SameName(settings.symbols[j].first, symbol)) continue;
      problems.push_back(std::string(kSettingsFile) + ": line " + std::to_string(line_of(i)) +
                         ": symbol " + exchange::Quoted(symbol) + " has a line already, line " +
                         std::to_string(line_of(j)) + " (" +
                         exchange::Quoted(settings.symbols[j].second) + ", here " +
                         exchange::Quoted(name) + "): one line for each symbol");
      break;
    }
  }
  return problems;
}

bool LoadForQuotes(const std::filesystem::path& dir, bool dry_run, OpenRecord& record,
                   std::string& error) {
  if (!(dry_run ? OpenForReading(dir, record, error) : OpenForWriting(dir, record, error))) {
    return false;
  }
  const std::vector<std::string> problems = SymbolLineProblems(record.settings);
  if (problems.empty()) return true;
  PrintProblems(problems);
  error = "nothing was written";
  return false;
}

void AddSettingsSymbols(const Settings& settings, const Store& store, QuoteArgs& in) {
  in.symbols.assign(settings.symbols.begin(), settings.symbols.end());
  const std::vector<int> in_use = exchange::SeriesInUse(store);
  for (const std::string& pair : in.symbol_args) {
    std::pair<std::string, std::string> split = *SplitSymbolPair(pair);
    const bool marked = pair.rfind('"', 0) == 0 || pair.find(" =") != std::string::npos ||
                        pair.find("= ") != std::string::npos;
    for (size_t eq = pair.find('='); !marked && eq != std::string::npos;
         eq = pair.find('=', eq + 1)) {
      const std::string name = pair.substr(eq + 1);
      bool named = false;
      for (int s : in_use)
        named = named || exchange::SameName(exchange::NameOf(store.FundName(s).name), name);
      if (named) {
        split = {pair.substr(0, eq), name};
        break;
      }
    }
    in.symbols.push_back(split);
  }
}

bool MatchQuotes(const Store& store, const QuoteArgs& in, exchange::QuoteMatch& match) {
  match = exchange::MatchSymbols(store, in.quotes, in.symbols);
  for (const std::string& note : match.notes) {
    std::fprintf(stderr, "torvex-data: note: %s\n", note.c_str());
  }
  if (match.problems.empty()) return true;
  PrintProblems(match.problems);
  return false;
}

}  // namespace torvex::cli
