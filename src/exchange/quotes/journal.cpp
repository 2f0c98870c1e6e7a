// Journals and ledgers: price directives, decimal marks with their scope, comment blocks and
// includes.
#include "exchange/quotes/journal.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "exchange/cells.h"
#include "exchange/quotes/beancount.h"

namespace torvex::exchange {

namespace {

// Deeper includes than this are a loop that identities did not catch (a FIFO, say).
constexpr int kDeepestInclude = 64;

// What holds for the rest of a file and the files it includes from there on.
struct Scope {
  char decimal_mark = 0;          // its decimal-mark line
  std::string default_commodity;  // D's
  char default_mark = 0;          // D's format
};

// What a journal and every file it includes share.
struct Shared {
  Quotes& quotes;
  const QuoteFiles& files;
  std::set<std::string>& files_read;
  std::map<std::string, char, std::less<>> commodity_marks;  // from where each was declared
  int depth = 0;
};

// The decimal mark that a sample amount shows (1.000,00 EUR, 1 000,00 EUR: the comma), or 0.
char MarkOfSample(std::string_view number) {
  const size_t last = number.find_last_of(".,");
  if (last == std::string_view::npos) return 0;
  const char c = number[last];
  if (std::count(number.begin(), number.end(), c) > 1) return c == '.' ? ',' : '.';
  return c;
}

// "commodity 1.000,00 EUR", "commodity $1,000.00", "commodity 1 000,00 EUR", "commodity
// "Demo Growth" 1.000,00", "D 1.000,00 EUR": the commodity and its mark; false when the text
// holds no number.
bool ReadSample(std::string_view text, std::string& commodity, char& mark) {
  text = TrimBlanks(text);
  size_t start = 0;
  if (!text.empty() && text[0] == '"') {
    start = text.find('"', 1);
    start = start == std::string_view::npos ? text.size() : start + 1;
  }
  start = text.find_first_of("0123456789.,", start);
  if (start == std::string_view::npos) return false;
  size_t end = start;
  while (end < text.size() &&
         (IsDigit(text[end]) || text[end] == '.' || text[end] == ',' ||
          (text[end] == ' ' && end + 1 < text.size() && IsDigit(text[end + 1])))) {
    ++end;
  }
  const std::string_view before = TrimBlanks(text.substr(0, start));
  const std::string_view after = TrimBlanks(text.substr(end));
  commodity = std::string(Unquoted(before.empty() ? after : before));
  if (!commodity.empty() && commodity.front() == '-') commodity.erase(0, 1);
  mark = MarkOfSample(text.substr(start, end - start));
  return true;
}

class JournalReader {
 public:
  JournalReader(Reader& reader, Shared& shared, Scope scope)
      : reader_(reader), shared_(shared), scope_(std::move(scope)) {}

  void Line(int number, std::string_view one);
  // The end of the file: a line of `ledger prices` that waited for the next one is a quote.
  void End() { TakePending(); }

 private:
  DecimalMarks Marks() const {
    DecimalMarks marks;
    marks.all = scope_.decimal_mark;
    marks.of_commodity = &shared_.commodity_marks;
    marks.bare = scope_.default_mark;
    marks.bare_commodity = scope_.default_commodity;
    return marks;
  }
  void Directive(int number, std::string_view one, std::string_view word, std::string_view rest);
  // The directive without its comment.
  void PriceDirective(int number, std::string_view rest);
  void Include(int number, std::string_view target);
  void IncludeOne(int number, std::string_view target, const std::filesystem::path& path);
  void Declare(std::string_view word, std::string_view rest);
  // "2026/11/30 VTSAX $112.34" as `ledger prices` prints it: a quote unless a posting follows
  // (then it was a transaction's first line).
  bool MaybeLedgerPrice(int number, std::string_view one);
  void TakePending();

  Reader& reader_;
  Shared& shared_;
  Scope scope_;
  bool in_block_ = false;
  std::string format_of_;  // the commodity whose indented format line may follow
  std::string pending_;    // a line of `ledger prices`, until the next line shows it is one
  int pending_line_ = 0;
};

void JournalReader::PriceDirective(int number, std::string_view rest) {
  NextWord(rest);  // "P"
  const std::string_view date = NextWord(rest);
  std::string_view probe = rest;
  if (IsTime(NextWord(probe))) {
    rest = probe;
    if (IsZone(NextWord(probe))) rest = probe;
  }
  ReadCommodityPrice(reader_, number, date, rest, Marks());
}

bool JournalReader::MaybeLedgerPrice(int number, std::string_view one) {
  std::string_view rest = TrimBlanks(WithoutComment(one));
  if (!ReadQuoteDay(NextWord(rest))) return false;
  std::optional<std::string_view> commodity = Commodity(rest);
  if (!commodity || commodity->empty() || TrimBlanks(rest).empty()) return false;
  std::string why;
  std::string_view currency;
  if (!ReadAmount(rest, Marks(), currency, why)) return false;
  pending_ = std::string(one);
  pending_line_ = number;
  return true;
}

void JournalReader::TakePending() {
  if (pending_.empty()) return;
  std::string_view rest = TrimBlanks(WithoutComment(pending_));
  const std::string_view date = NextWord(rest);
  ReadCommodityPrice(reader_, pending_line_, date, rest, Marks());
  pending_.clear();
}

void JournalReader::Declare(std::string_view word, std::string_view rest) {
  if (word == "decimal-mark") {
    const std::string_view mark = TrimBlanks(rest);
    if (mark == "," || mark == ".") scope_.decimal_mark = mark[0];
    return;
  }
  std::string name;
  char mark = 0;
  if (!ReadSample(rest, name, mark)) {
    if (word == "commodity") format_of_ = std::string(Unquoted(rest));
    return;
  }
  if (word == "D") {
    scope_.default_commodity = name;
    scope_.default_mark = mark;
  } else if (mark != 0) {
    shared_.commodity_marks[name] = mark;
  }
}

void JournalReader::Directive(int number, std::string_view one, std::string_view word,
                              std::string_view rest) {
  if (word == "P") {
    PriceDirective(number, WithoutComment(one));
  } else if (IsBeancountPrice(one)) {
    ReadBeancountPrice(reader_, number, one, Marks());
  } else if (word == "comment" || word == "test") {
    in_block_ = true;
  } else if (word == "include" || word == "!include") {
    Include(number, rest);
  } else if (word == "decimal-mark" || word == "commodity" || word == "D") {
    Declare(word, rest);
  } else {
    MaybeLedgerPrice(number, one);
  }
}

void JournalReader::Line(int number, std::string_view one) {
  std::string_view rest = WithoutComment(one);
  if (in_block_) {
    const std::string_view word = NextWord(rest);
    const std::string_view what = NextWord(rest);
    in_block_ = !(word == "end" && (what == "comment" || what == "test"));
    return;
  }
  if (!one.empty() && IsBlank(one[0])) {
    // A posting (the line before was a transaction's), metadata, or the format of a commodity
    // declared just before.
    if (!TrimBlanks(rest).empty()) pending_.clear();
    if (!format_of_.empty() && NextWord(rest) == "format") {
      std::string sample_commodity;
      char mark = 0;
      if (ReadSample(rest, sample_commodity, mark) && mark != 0) {
        shared_.commodity_marks[format_of_] = mark;
      }
    }
    return;
  }
  format_of_.clear();
  if (IsCommentOrBlank(one)) return;
  TakePending();
  std::string_view probe = rest;
  const std::string_view word = NextWord(probe);
  Directive(number, one, word, probe);
}

// An include line: a file, or the files of a glob, relative to the including one.
void JournalReader::Include(int number, std::string_view target) {
  target = Unquoted(TrimBlanks(target));
  if (target.empty()) {
    reader_.Problem(number, "the include names no file");
    return;
  }
  if (!shared_.files.open) {
    reader_.Problem(number, "an include is read only from a file on disk");
    return;
  }
  std::filesystem::path path(target);
  if (target.substr(0, 2) == "~/" && std::getenv("HOME") != nullptr) {
    path = std::filesystem::path(std::getenv("HOME")) / std::string(target.substr(2));
  } else if (path.is_relative()) {
    path = std::filesystem::path(reader_.file()).parent_path() / path;
  }
  if (target.find_first_of("*?[") == std::string_view::npos || !shared_.files.glob) {
    IncludeOne(number, target, path);
    return;
  }
  std::string why;
  const std::vector<std::string> matched = shared_.files.glob(path.string(), why);
  if (matched.empty()) reader_.Problem(number, "include " + Quoted(target) + ": " + why);
  for (const std::string& one : matched) IncludeOne(number, target, one);
}

void JournalReader::IncludeOne(int number, std::string_view target,
                               const std::filesystem::path& path) {
  IncludedFile included;
  if (!shared_.files.open(path.string(), included)) {
    reader_.Problem(number, "include " + Quoted(target) + ": " + included.why);
    return;
  }
  if (!shared_.files_read.insert(included.identity).second) return;
  if (shared_.depth >= kDeepestInclude) {
    reader_.Problem(number, "include " + Quoted(target) + ": includes go more than " +
                                std::to_string(kDeepestInclude) + " files deep");
    return;
  }
  Reader inner(path.string(), shared_.quotes);
  LineReader lines(included.source);
  JournalReader journal(inner, shared_, scope_);
  ++shared_.depth;
  for (std::string_view one; lines.Next(one);) {
    if (lines.number() == 1 && one.substr(0, 3) == "\xEF\xBB\xBF") one.remove_prefix(3);
    journal.Line(lines.number(), one);
  }
  journal.End();
  --shared_.depth;
  if (!lines.why().empty()) inner.Problem(0, lines.why());
}

}  // namespace

void ReadJournal(Reader& reader, LineReader& lines, std::string_view first, const QuoteFiles& files,
                 std::set<std::string>& files_read) {
  Shared shared{reader.quotes(), files, files_read, {}, 0};
  JournalReader journal(reader, shared, {});
  journal.Line(lines.number(), first);
  for (std::string_view one; lines.Next(one);) journal.Line(lines.number(), one);
  journal.End();
  if (!lines.why().empty()) reader.Problem(0, lines.why());
}

}  // namespace torvex::exchange
