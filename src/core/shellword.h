// A word as a shell reads it back: as it is when it holds nothing a shell treats specially,
// else in single quotes ("my funds" becomes 'my funds', it's becomes 'it'\''s'), so that a
// command the program prints can be pasted as it stands.
#pragma once

#include <string>

namespace torvex {

inline std::string ShellWord(const std::string& word) {
  bool plain = !word.empty();
  for (char c : word) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.' || c == '/' || c == ',' || c == ':' ||
                      c == '+' || c == '@' || c == '%' || c == '=';
    if (!safe) plain = false;
  }
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace torvex
