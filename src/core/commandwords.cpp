#include "core/commandwords.h"

namespace torvex {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::vector<std::string>> SplitCommandWords(std::string_view line, std::string& why) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) break;
    std::string word;
    while (i < line.size() && !IsBlank(line[i])) {
      const char c = line[i++];
      if (c != '"' && c != '\'') {
        word += c;
        continue;
      }
      const size_t close = line.find(c, i);
      if (close == std::string_view::npos) {
        why = std::string("a quote (") + c + ") is never closed";
        return std::nullopt;
      }
      word += line.substr(i, close - i);
      i = close + 1;
    }
    words.push_back(std::move(word));
  }
  if (words.empty()) {
    why = "no command is given";
    return std::nullopt;
  }
  return words;
}

}  // namespace torvex
