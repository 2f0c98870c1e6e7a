#include "commands/quoteargs.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "commands/output.h"
#include "platform/filekind.h"

namespace torvex::cli {

namespace {

constexpr size_t kProblemsShown = 20;

std::string IdentityOf(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// A source that reads a file descriptor (and closes it when the last copy goes).
exchange::QuoteSource SourceOfDescriptor(int fd, bool close) {
  std::shared_ptr<int> owned(new int(fd), [close](int* p) {
    if (close) ::close(*p);
    delete p;
  });
  return [owned](char* buffer, size_t size, std::string& why) -> long {
    for (;;) {
      const ssize_t got = ::read(*owned, buffer, size);
      if (got >= 0) return static_cast<long>(got);
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      return -1;
    }
  };
}

// A quote file: read as it comes, in pieces, whatever its size. A file that a journal includes
// must be a regular file, opened without waiting (a FIFO never blocks the reading); one named on
// the command line may be a pipe too (--quotes <(fetch-prices)).
bool OpenQuoteFile(const std::string& path, bool named, exchange::IncludedFile& file) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    file.why = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    file.why = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode) || (!S_ISREG(st.st_mode) && !(named && S_ISFIFO(st.st_mode)))) {
    file.why = std::string(FileKindOf(st.st_mode)) + ", not a file of quotes";
  }
  if (!file.why.empty()) {
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.identity = IdentityOf(st);
  file.source = SourceOfDescriptor(fd, true);
  return true;
}

// The files a glob of an include line matches, in the order of their names' bytes.
std::vector<std::string> Globbed(const std::string& pattern, std::string& why) {
  glob_t found{};
  const int status = ::glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found);
  std::vector<std::string> paths;
  for (size_t i = 0; status == 0 && i < found.gl_pathc; ++i) paths.emplace_back(found.gl_pathv[i]);
  ::globfree(&found);
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) why = "no file matches it";
  return paths;
}

const exchange::QuoteFiles kQuoteFiles{[](const std::string& path, exchange::IncludedFile& file) {
                                         return OpenQuoteFile(path, false, file);
                                       },
                                       Globbed};

// A series in use or the index: the quotes of a symbol that none of them has are not kept.
std::function<bool(std::string_view)> KeepOf(const Store& store,
                                             const exchange::SymbolNames& symbols) {
  std::vector<std::string> names;
  for (int s : exchange::SeriesInUse(store))
    names.push_back(exchange::NameOf(store.FundName(s).name));
  return [names, &symbols](std::string_view symbol) {
    const std::string text(symbol);
    const std::string_view name = exchange::NameOfSymbol(text, symbols);
    for (const std::string& n : names) {
      if (exchange::SameName(n, name)) return true;
    }
    return false;
  };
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
  in.files = args.Values("--quotes");
  return 0;
}

int FinishQuoteArgs(QuoteArgs& in) {
  exchange::FinishQuotes(in.quotes, in.currency);
  for (const std::string& note : in.quotes.notes) {
    std::fprintf(stderr, "torvex-data: note: %s\n", note.c_str());
  }
  in.quotes.notes.clear();
  if (in.quotes.problems.empty()) return 0;
  PrintProblems(in.quotes.problems);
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
  if (!OpenToChange(dir, dry_run, record, error)) return false;
  const std::vector<std::string> problems = SymbolLineProblems(record.settings);
  if (problems.empty()) return true;
  PrintProblems(problems);
  error = "nothing was written";
  return false;
}

int ReadQuotes(const Settings& settings, const Store& store, QuoteArgs& in) {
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
  in.currency = settings.currency;
  in.quotes.keep = KeepOf(store, in.symbols);
  std::vector<std::string> problems;
  for (const std::string& file : in.files) {
    exchange::IncludedFile opened;
    if (file == "-") {
      opened.source = SourceOfDescriptor(STDIN_FILENO, false);
    } else if (!OpenQuoteFile(file, true, opened)) {
      problems.push_back(file + ": " + opened.why);
      continue;
    }
    exchange::ReadQuoteStream(file == "-" ? "standard input" : file, opened.source, in.quotes,
                              kQuoteFiles, opened.identity);
  }
  if (problems.empty()) return FinishQuoteArgs(in);
  PrintProblems(problems);
  return Fail("the quotes were refused, no file was written");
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
