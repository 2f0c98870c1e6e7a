#include "commands/quoteargs.h"

#include <cstdio>

#include "commands/output.h"

namespace torvex::cli {

namespace {

constexpr size_t kProblemsShown = 20;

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
    const size_t eq = pair.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == pair.size()) {
      return Usage("--symbol takes SYMBOL=NAME, not \"" + pair + "\"", command);
    }
    in.symbols.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
  }
  std::vector<std::string> problems;
  for (const std::string& file : args.Values("--quotes")) {
    std::string text, error;
    if (!ReadInput(file, text, error)) {
      problems.push_back(error);
      continue;
    }
    exchange::ReadQuoteFile(file == "-" ? "standard input" : file, text, in.quotes);
  }
  exchange::FinishQuotes(in.quotes);
  problems.insert(problems.end(), in.quotes.problems.begin(), in.quotes.problems.end());
  if (problems.empty()) return 0;
  PrintProblems(problems);
  return Fail("the quotes were refused, no file was written");
}

bool LoadForQuotes(const std::filesystem::path& dir, bool dry_run, OpenRecord& record,
                   std::string& error) {
  return dry_run ? OpenForReading(dir, record, error) : OpenForWriting(dir, record, error);
}

void AddSettingsSymbols(const Settings& settings, QuoteArgs& in) {
  in.symbols.insert(in.symbols.begin(), settings.symbols.begin(), settings.symbols.end());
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
