#include "exchange/fetch.h"

#include "core/commandwords.h"
#include "exchange/cells.h"

namespace torvex::exchange {

namespace {

constexpr std::string_view kPlaceholders[] = {"{symbol}", "{date}", "{start}", "{end}"};
constexpr size_t kLinesShown = 3;
constexpr size_t kLineLength = 160;

}  // namespace

std::optional<std::vector<std::string>> FetchWords(std::string_view line, std::string& why) {
  std::optional<std::vector<std::string>> split = SplitCommandWords(line, why);
  if (!split) return std::nullopt;
  const std::vector<std::string>& words = *split;
  for (const std::string& w : words) {
    for (size_t open = w.find('{'); open != std::string::npos; open = w.find('{', open + 1)) {
      const size_t close = w.find('}', open);
      if (close == std::string::npos) continue;
      const std::string_view name = std::string_view(w).substr(open, close - open + 1);
      bool known = false;
      for (std::string_view p : kPlaceholders) known = known || name == p;
      if (!known) {
        why = Quoted(name) + " is none of {symbol}, {date}, {start} and {end}";
        return std::nullopt;
      }
    }
  }
  return split;
}

std::vector<std::string> FetchCommand(const std::vector<std::string>& words,
                                      const FetchRequest& request) {
  const std::string_view values[] = {request.symbol, request.date, request.start, request.end};
  std::vector<std::string> out;
  for (const std::string& w : words) {
    std::string word;
    for (size_t i = 0; i < w.size();) {
      bool put = false;
      for (size_t k = 0; k < std::size(kPlaceholders) && !put; ++k) {
        if (w.compare(i, kPlaceholders[k].size(), kPlaceholders[k]) == 0) {
          word += values[k];
          i += kPlaceholders[k].size();
          put = true;
        }
      }
      if (!put) word += w[i++];
    }
    out.push_back(std::move(word));
  }
  return out;
}

std::string MessagesShown(std::string_view messages) {
  std::string out;
  size_t lines = 0;
  while (!messages.empty() && lines < kLinesShown) {
    const size_t end = messages.find('\n');
    std::string_view line = TrimBlanks(messages.substr(0, end));
    messages.remove_prefix(end == std::string_view::npos ? messages.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::string shown;
    for (unsigned char c : line.substr(0, kLineLength)) {
      if (c < 0x20 || c == 0x7f) {
        static constexpr char kHex[] = "0123456789abcdef";
        shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
      } else {
        shown += static_cast<char>(c);
      }
    }
    if (line.size() > kLineLength) shown += "...";
    out += (out.empty() ? "" : " / ") + shown;
    ++lines;
  }
  return out;
}

}  // namespace torvex::exchange
