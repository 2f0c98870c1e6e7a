#include "core/nearwords.h"

#include <algorithm>

namespace torvex {

size_t EditDistance(std::string_view a, std::string_view b) {
  // The optimal string alignment distance, over three rows of the table.
  std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    before.swap(last);
    last.swap(row);
  }
  return last[b.size()];
}

std::vector<std::string> NearWords(std::string_view typed, const std::vector<std::string>& known) {
  std::vector<std::string> begun;
  for (const std::string& word : known) {
    if (typed.empty() || word.size() <= typed.size() || !word.starts_with(typed)) continue;
    if (std::find(begun.begin(), begun.end(), word) == begun.end()) begun.push_back(word);
  }
  if (!begun.empty()) return begun;
  constexpr size_t kMostEdits = 2;
  std::vector<std::string> nearest;
  size_t best = std::min(kMostEdits, typed.size() == 0 ? 0 : typed.size() - 1);
  for (const std::string& word : known) {
    const size_t distance = EditDistance(typed, word);
    if (distance == 0 || distance > best) continue;
    if (distance < best) nearest.clear();
    best = distance;
    if (std::find(nearest.begin(), nearest.end(), word) == nearest.end()) nearest.push_back(word);
  }
  return nearest;
}

std::string DidYouMean(std::string_view typed, const std::vector<std::string>& known) {
  const std::vector<std::string> nearest = NearWords(typed, known);
  if (nearest.empty()) return "";
  std::string list;
  for (size_t i = 0; i < nearest.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + nearest[i];
  }
  return " (did you mean " + list + "?)";
}

}  // namespace torvex
