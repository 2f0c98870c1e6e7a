// Beancount's price directives, "2026-11-30 price VTSAX 112.34 USD".
//
// They are read among the lines of a journal, as a beancount file is one (its other
// directives and its comments are left aside).
#pragma once

#include <string_view>

#include "exchange/quotes/reader.h"

namespace torvex::exchange {

// "DATE price COMMODITY PRICE": beancount's form, or not.
bool IsBeancountPrice(std::string_view line);
// One such directive, taken as a quote (or a problem).
void ReadBeancountPrice(Reader& reader, int line, std::string_view text, const DecimalMarks& marks);

}  // namespace torvex::exchange
