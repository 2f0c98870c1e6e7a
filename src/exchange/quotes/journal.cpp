// Journals and ledgers: price directives, decimal marks, comment blocks and includes.
#include "exchange/quotes/journal.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "exchange/cells.h"
#include "exchange/quotes/beancount.h"

namespace torvex::exchange {

namespace {

// "P DATE [TIME [ZONE]] COMMODITY PRICE".
void ReadPriceDirective(Reader& reader, int line, std::string_view text,
                        const DecimalMarks& marks) {
  std::string_view rest = TrimBlanks(WithoutComment(text));
  NextWord(rest);  // "P"
  const std::string_view date = NextWord(rest);
  std::string_view probe = rest;
  if (IsTime(NextWord(probe))) {
    rest = probe;
    if (IsZone(NextWord(probe))) rest = probe;
  }
  ReadCommodityPrice(reader, line, date, rest, marks);
}

// The decimal mark that a sample amount shows (1.000,00 EUR: the comma), or 0.
char MarkOfSample(std::string_view number) {
  const size_t last = number.find_last_of(".,");
  if (last == std::string_view::npos) return 0;
  const char c = number[last];
  if (std::count(number.begin(), number.end(), c) > 1) return c == '.' ? ',' : '.';
  return c;
}

// "commodity 1.000,00 EUR", "commodity $1,000.00", "D 1.000,00 EUR": the commodity and its
// mark; false when the text holds no number.
bool ReadSample(std::string_view text, std::string& commodity, char& mark) {
  text = TrimBlanks(text);
  const size_t start = text.find_first_of("0123456789.,");
  if (start == std::string_view::npos) return false;
  size_t end = start;
  while (end < text.size() && (IsDigit(text[end]) || text[end] == '.' || text[end] == ',')) ++end;
  const std::string_view before = TrimBlanks(text.substr(0, start));
  const std::string_view after = TrimBlanks(text.substr(end));
  commodity = std::string(Unquoted(before.empty() ? after : before));
  if (!commodity.empty() && commodity.front() == '-') commodity.erase(0, 1);
  mark = MarkOfSample(text.substr(start, end - start));
  return true;
}

// An include line: the file, relative to the including one, read once.
void ReadInclude(Reader& reader, int line, std::string_view target) {
  target = Unquoted(TrimBlanks(WithoutComment(target)));
  if (target.empty()) {
    reader.Problem(line, "the include names no file");
    return;
  }
  Reading& reading = reader.reading();
  if (!reading.open) {
    reader.Problem(line, "an include is read only from a file on disk");
    return;
  }
  std::filesystem::path path(target);
  if (target.substr(0, 2) == "~/" && std::getenv("HOME") != nullptr) {
    path = std::filesystem::path(std::getenv("HOME")) / std::string(target.substr(2));
  } else if (path.is_relative()) {
    path = std::filesystem::path(reader.file()).parent_path() / path;
  }
  IncludedFile included;
  const size_t left = kQuoteBytesLimit - std::min(kQuoteBytesLimit, reading.bytes);
  if (!reading.open(path.string(), left, included)) {
    reader.Problem(line, "include " + Quoted(target) + ": " + included.why);
    return;
  }
  if (!reading.files_read.insert(included.identity).second) return;
  reading.bytes += included.text.size();
  if (reading.bytes > kQuoteBytesLimit) {
    reader.Problem(line, "include " + Quoted(target) +
                             ": the file and those it includes come to more than 8 MiB");
    return;
  }
  const std::string name = path.string();
  Reader inner(name, reading);
  std::string_view inner_text = included.text;
  if (inner_text.substr(0, 3) == "\xEF\xBB\xBF") inner_text.remove_prefix(3);
  ReadJournal(inner, inner_text);
}

}  // namespace

void ReadJournal(Reader& reader, std::string_view text) {
  Reading& reading = reader.reading();
  DecimalMarks& marks = reading.marks;
  const char outer_mark = marks.file;
  marks.file = 0;  // a decimal-mark line holds for its own file
  int line = 0;
  bool in_block = false;
  std::string commodity;  // of a commodity directive whose format may follow, indented
  while (!text.empty()) {
    ++line;
    size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    std::string_view rest = WithoutComment(one);
    if (in_block) {
      const std::string_view word = NextWord(rest);
      const std::string_view what = NextWord(rest);
      in_block = !(word == "end" && (what == "comment" || what == "test"));
      continue;
    }
    if (!one.empty() && IsBlank(one[0])) {
      // A posting, metadata, or the format of a commodity declared just before.
      if (!commodity.empty() && NextWord(rest) == "format") {
        std::string sample_commodity;
        char mark = 0;
        if (ReadSample(rest, sample_commodity, mark) && mark != 0) {
          marks.of_commodity[commodity] = mark;
        }
      }
      continue;
    }
    commodity.clear();
    if (IsCommentOrBlank(one)) continue;
    std::string_view probe = rest;
    const std::string_view word = NextWord(probe);
    if (word == "P") {
      ReadPriceDirective(reader, line, one, marks);
    } else if (IsBeancountPrice(one)) {
      ReadBeancountPrice(reader, line, one, marks);
    } else if (word == "comment" || word == "test") {
      in_block = true;
    } else if (word == "include" || word == "!include") {
      ReadInclude(reader, line, probe);
    } else if (word == "decimal-mark") {
      const std::string_view mark = TrimBlanks(probe);
      if (mark == "," || mark == ".") marks.file = mark[0];
    } else if (word == "commodity" || word == "D") {
      std::string name;
      char mark = 0;
      if (ReadSample(probe, name, mark)) {
        if (mark != 0) marks.of_commodity[name] = mark;
        if (word == "D") marks.bare = mark;
      } else if (word == "commodity") {
        commodity = std::string(Unquoted(probe));
      }
    }
  }
  marks.file = outer_mark;
}

}  // namespace torvex::exchange
