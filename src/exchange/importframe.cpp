#include "exchange/importframe.h"

#include <stdexcept>

namespace torvex::exchange {

std::string Lower(std::string_view text) {
  std::string out(TrimBlanks(text));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string IsoOrThrow(const DateText& text, const char* file, const std::string& where) {
  std::string iso = IsoDate(text.View());
  if (iso.empty()) {
    throw std::runtime_error(std::string(file) + ": " + where + " holds the date text \"" +
                             text.Str() + "\", which is no date");
  }
  return iso;
}

bool IndexUnnamed(const Store& store) {
  return store.FundName(kIndexSeries).name.View().substr(0, 12) == kDefaultIndexName.substr(0, 12);
}

bool SaysIndex(const Store& store, std::string_view cell, const NameText& name) {
  return Lower(cell) == "index" ||
         SameName(NameOf(name), NameOf(store.FundName(kIndexSeries).name));
}

int FindFund(const Store& store, const NameText& name) {
  const std::string wanted = NameOf(name);
  int found = 0;
  for (int slot = 1; slot <= store.FundCount(); ++slot) {
    if (!SameName(NameOf(store.FundName(slot).name), wanted)) continue;
    if (found != 0) return -1;
    found = slot;
  }
  return found;
}

std::string SharedName(const Store& store, const NameText& name) {
  std::string positions;
  for (int p = 1; p <= store.FundCount(); ++p) {
    if (SameName(NameOf(store.FundName(store.DisplayOrder(p)).name), NameOf(name))) {
      positions += (positions.empty() ? "" : " and ") + std::to_string(p);
    }
  }
  return "the funds at positions " + positions + " are both named " + Quoted(NameOf(name)) +
         " but for case or blanks, and a file cannot tell them apart; rename one first";
}

int AddFund(Store& store, const NameText& name, ImportSummary& summary) {
  if (store.FundCount() >= kMaxFunds) return 0;
  int slot = store.FundCount() + 1;
  store.FundName(slot) = {name, static_cast<int16_t>(slot)};
  store.ClearFundSlot(slot);
  store.SetFundCount(slot);
  store.SetDisplayOrder(slot, slot);
  summary.funds_added.push_back(NameOf(name));
  return slot;
}

std::string NoSlot(const NameText& name) {
  return "no fund is named " + Quoted(NameOf(name)) + " and all 16 fund slots are taken";
}

std::optional<float> WithinPriceLimits(float value, std::string_view cell, std::string& why) {
  if (value > kLargestPrice) {
    why = Quoted(TrimBlanks(cell)) +
          " is too large for a price: the price field takes 11 digits at most (99999999999)";
    return std::nullopt;
  }
  if (value > 0.0f && value < kSmallestPrice) {
    why = Quoted(TrimBlanks(cell)) +
          " is too small for a price: the price field takes 10 decimals at most (.0000000001)";
    return std::nullopt;
  }
  return value;
}

ImportFrame::ImportFrame(const Store& input) : input_(input) { result_.store = input; }

bool ImportFrame::Read(std::string_view text, const char* expected_header) {
  csv_ = ReadCsv(text);
  if (!csv_.problems.empty()) {
    result_.problems = csv_.problems;
    return false;
  }
  while (header_ < csv_.records.size() && csv_.records[header_].fields.empty()) ++header_;
  if (header_ == csv_.records.size()) {
    Problem(0, 0, std::string("the file holds no header row (") + expected_header + ")");
    return false;
  }
  return true;
}

void ImportFrame::Problem(int line, int column, std::string message) {
  result_.problems.push_back({line, column, std::move(message)});
}

void ImportFrame::Warning(int line, int column, std::string message) {
  result_.warnings.push_back({line, column, std::move(message)});
}

ImportResult ImportFrame::Finish() {
  if (Refusing()) {
    result_.store = input_;
    result_.summary = {};
    result_.warnings.clear();
  }
  return std::move(result_);
}

}  // namespace torvex::exchange
