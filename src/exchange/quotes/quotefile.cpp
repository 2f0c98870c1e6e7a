// A quote file of any form, handed to that form's reader: ReadQuoteStream and ReadQuoteFile.
//
// The form is told by the content, never by the file's name: a first line (that is no
// comment) whose cells name a date and a price is a CSV form's header; anything else is read
// as a journal, a ledger or a beancount file.
#include <set>
#include <string>
#include <vector>

#include "exchange/quotes.h"
#include "exchange/quotes/csvrows.h"
#include "exchange/quotes/download.h"
#include "exchange/quotes/journal.h"
#include "exchange/quotes/reader.h"

namespace torvex::exchange {

void ReadQuoteStream(const std::string& file, const QuoteSource& source, Quotes& quotes,
                     const QuoteFiles& files, const std::string& identity) {
  Reader reader(file, quotes);
  LineReader lines(source);
  std::string_view first;
  bool any = false, found = false;
  while (!found && lines.Next(first)) {
    if (lines.number() == 1 && first.substr(0, 3) == "\xEF\xBB\xBF") first.remove_prefix(3);
    any = any || first.find_first_not_of(" \t") != std::string_view::npos;
    found = !IsCommentOrBlank(first);
  }
  if (!lines.why().empty()) {
    reader.Problem(0, lines.why());
    return;
  }
  if (!any) {
    quotes.problems.push_back(file + ": the file is empty");
    return;
  }
  const size_t before = quotes.lines, problems = quotes.problems.size();
  if (found) {
    const char separator = SeparatorOf(first);
    std::vector<std::string> header;
    if (SplitRecord(first, separator, header) && IsCsvHeader(header)) {
      ReadCsvQuotes(reader, lines, separator, header);
      return;
    }
    std::set<std::string> files_read;
    if (!identity.empty()) files_read.insert(identity);
    ReadJournal(reader, lines, first, files, files_read);
  }
  if (quotes.lines == before && quotes.problems.size() == problems) {
    reader.Problem(0,
                   "not a quote file: it holds no price directive (P DATE COMMODITY PRICE, or "
                   "DATE price COMMODITY PRICE) and no header of date,base,quote,amount,... or "
                   "Date,...,Close,...");
  }
}

void ReadQuoteFile(const std::string& file, std::string_view text, Quotes& quotes,
                   const QuoteFiles& files, const std::string& identity) {
  ReadQuoteStream(file, TextSource(text), quotes, files, identity);
}

}  // namespace torvex::exchange
