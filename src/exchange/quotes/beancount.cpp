// Beancount's price directives.
#include "exchange/quotes/beancount.h"

#include "exchange/cells.h"

namespace torvex::exchange {

// The test and the reader both walk the line with NextWord, date first and then the keyword; the
// reader drops the comment beforehand and gives what is left to ReadCommodityPrice.
bool IsBeancountPrice(std::string_view line) {
  std::string_view rest = line;
  return ReadIsoDay(NextWord(rest)) && NextWord(rest) == "price";
}

void ReadBeancountPrice(Reader& reader, int line, std::string_view text,
                        const DecimalMarks& marks) {
  std::string_view rest = TrimBlanks(WithoutComment(text));
  const std::string_view date = NextWord(rest);
  NextWord(rest);  // "price"
  ReadCommodityPrice(reader, line, date, rest, marks);
}

}  // namespace torvex::exchange
