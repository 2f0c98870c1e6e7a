#include "store/changewords.h"

#include <cstdio>
#include <cstdlib>

#include "core/cp437.h"

namespace torvex {

std::string NameInWords(const NameText& name) {
  std::string text = Cp437ToUtf8(name.Str());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string FundInWords(const Store& store, int slot) {
  return NameInWords(store.FundName(slot).name);
}

std::string NumberInWords(float value) {
  // Two decimals where they say the value exactly, as prices mostly are; else what it is.
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  if (std::strtof(text, nullptr) == value) return text;
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
  return text;
}

std::string DateInWords(const DateText& date) {
  std::string text = date.Str();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace torvex
