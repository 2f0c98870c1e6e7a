#include "core/numfmt.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace torvex {

namespace {

// |value| rounded to `decimals` places, an exact tie away from zero. A double's exact decimal
// expansion has at most 1074 fraction digits, so printing all of them and rounding the digit
// string by hand is exact.
std::string RoundedMagnitude(double magnitude, int decimals) {
  static thread_local char buf[1500];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, 1074);
  if (ec != std::errc()) throw std::logic_error("FormatUsing: number too long");
  std::string_view exact(buf, static_cast<size_t>(end - buf));
  size_t point = exact.find('.');
  bool up = exact[point + decimals + 1] >= '5';
  std::string kept(exact.substr(0, decimals == 0 ? point : point + decimals + 1));
  if (up) {
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0; --i) {
      if (kept[i] == '.') continue;
      if (kept[i] != '9') {
        ++kept[i];
        break;
      }
      kept[i] = '0';
    }
    if (i < 0) kept = "1" + kept;
  }
  return kept;
}

}  // namespace

std::string FormatUsing(std::string_view tmpl, double value) {
  size_t last_hash = tmpl.find_last_of('#');
  if (last_hash == std::string_view::npos) return std::string(tmpl);
  size_t width = last_hash + 1;
  std::string_view field = tmpl.substr(0, width);
  std::string_view suffix = tmpl.substr(width);
  int decimals = 0;
  size_t point = field.find('.');
  if (point != std::string_view::npos) {
    for (size_t i = point + 1; i < field.size(); ++i) decimals += field[i] == '#';
  }
  std::string number;
  if (std::isfinite(value)) {
    number = RoundedMagnitude(std::fabs(value), decimals);
    // A value that rounds to zero is shown as zero, without a minus sign.
    bool zero = number.find_first_not_of("0.") == std::string::npos;
    if (value < 0 && !zero) number = "-" + number;
  } else {
    number = std::string(kOverflowMarker);
  }
  if (number.size() > width) return "%" + number + std::string(suffix);
  return std::string(width - number.size(), ' ') + number + std::string(suffix);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A comma at `at` with a digit right before it and no point before that, exactly three digits
// after it and no fourth.
bool GroupsDigits(std::string_view cells, size_t at) {
  if (at == 0 || at + 3 >= cells.size() || !IsDigit(cells[at - 1])) return false;
  if (cells.substr(0, at).find('.') != std::string_view::npos) return false;
  for (size_t i = at + 1; i <= at + 3; ++i) {
    if (!IsDigit(cells[i])) return false;
  }
  return at + 4 >= cells.size() || !IsDigit(cells[at + 4]);
}

}  // namespace

bool CommaCanGroup(std::string_view cells, size_t at) {
  if (at == 0 || at > cells.size() || !IsDigit(cells[at - 1])) return false;
  return cells.substr(0, at).find('.') == std::string_view::npos;
}

bool CommasGroupDigits(std::string_view cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] == ',' && !GroupsDigits(cells, i)) return false;
  }
  return true;
}

float ReadNumberCells(std::string_view cells) {
  std::string text;
  bool seen_point = false;
  bool seen_digit = false;
  for (size_t i = 0; i < cells.size(); ++i) {
    const char c = cells[i];
    if (c == ' ') continue;
    if (IsDigit(c)) {
      text += c;
      seen_digit = true;
    } else if (c == ',' && GroupsDigits(cells, i)) {
      continue;
    } else if (c == '.' && !seen_point) {
      text += c;
      seen_point = true;
    } else {
      break;
    }
  }
  if (!seen_digit) return 0.0f;
  if (text.front() == '.') text = "0" + text;
  float value = 0.0f;
  // from_chars rounds the decimal text once, straight to the nearest float.
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) return HUGE_VALF;
  return value;
}

std::string ShortestDecimalText(float value, int max_length) {
  if (value == 0.0f || !std::isfinite(value)) return "0";
  // Seven significant digits, then laid out without an exponent.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(std::fabs(value)),
                                 std::chars_format::scientific, 6);
  if (ec != std::errc()) return "0";
  std::string sci(buf, end);
  size_t e = sci.find('e');
  int exponent = std::atoi(sci.c_str() + e + 1);
  std::string digits;
  for (size_t i = 0; i < e; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string text;
  int int_digits = exponent + 1;
  if (int_digits <= 0) {
    text = "." + std::string(static_cast<size_t>(-int_digits), '0') + digits;
  } else if (int_digits >= static_cast<int>(digits.size())) {
    text = digits + std::string(static_cast<size_t>(int_digits) - digits.size(), '0');
  } else {
    text = digits.substr(0, static_cast<size_t>(int_digits)) + "." +
           digits.substr(static_cast<size_t>(int_digits));
  }
  if (value < 0) text = "-" + text;
  if (static_cast<int>(text.size()) > max_length) text.resize(static_cast<size_t>(max_length));
  return text;
}

}  // namespace torvex
