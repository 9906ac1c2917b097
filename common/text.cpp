#include "common/text.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace vm {

std::string_view TrimLeftView(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimRightView(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view TrimView(std::string_view text) { return TrimLeftView(TrimRightView(text)); }

std::string TrimLeft(std::string_view text) { return std::string(TrimLeftView(text)); }
std::string TrimRight(std::string_view text) { return std::string(TrimRightView(text)); }
std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string PadRight(std::string_view text, std::size_t width) {
  // substr limits itself to the text's end, so this line only cuts and the resize only pads.
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string PadLeft(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string PadZero(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), '0') + std::string(text);
}

std::string SignedText(long long value) {
  // The magnitude as unsigned, so that the smallest value does not overflow.
  const unsigned long long magnitude =
      value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::string text(1, value < 0 ? '-' : ' ');
  text.append(std::to_string(magnitude));
  return text;
}

// Reads sign, whole part and fraction in one pass; a second point or an exponent letter ends the
// number, so "1.5E3" gives 1.5.
double Val(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
  if (i < text.size() && text[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value += (text[i++] - '0') * scale;
      scale /= 10;
    }
  }
  return negative ? -value : value;
}

std::uint64_t ValUnsigned(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    // Tests before multiplying, since unsigned overflow would wrap unnoticed. At value
    // 1844674407370955161 a digit 5 still fits and gives exactly kMax; with a digit 6 the bound
    // drops to 1844674407370955160 and the result saturates.
    if (value > (kMax - digit) / 10) return kMax;
    value = value * 10 + digit;
  }
  return value;
}

// nearbyint follows the current rounding mode; halves go to even because that is the default, so
// changing the mode would change this result.
double RoundHalfEven(double value) { return std::nearbyint(value); }

std::string FormatNumber(double value, std::string_view pattern) {
  const std::size_t point = pattern.find('.');
  const std::string_view integer_part = pattern.substr(0, point);
  const std::string_view decimal_part =
      point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);
  std::size_t min_integer = 0;
  for (char c : integer_part) min_integer += c == '0';
  const int decimals = static_cast<int>(decimal_part.size());
  // Every place up to the last "0" of the decimals is required, even a "#" before it: "0.#0"
  // always shows two decimals.
  std::size_t required_decimals = 0;
  for (std::size_t k = 0; k < decimal_part.size(); ++k) {
    if (decimal_part[k] == '0') required_decimals = k + 1;
  }

  // A half rounds away from zero; printf would round an exact half to even.
  const double scale = std::pow(10.0, decimals);
  // The sign is left out here and put back at the end, so halves of negative numbers also go away
  // from zero: -1.25 with one decimal becomes 12.5, then 13, then "-1.3".
  double scaled = std::fabs(value) * scale;
  const double floor_scaled = std::floor(scaled);
  if (scaled - floor_scaled == 0.5) scaled = floor_scaled + 1;
  else scaled = std::nearbyint(scaled);

  // The largest double has 309 digits before the point, so 400 bytes hold any result of "%.0f".
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", scaled);
  std::string all(digits);
  // Guarantees at least one integer digit for the split below: 0.05 with two decimals is "5",
  // padded to "005" and split into "0" and "05".
  if (all.size() < static_cast<std::size_t>(decimals) + 1) {
    all.insert(0, static_cast<std::size_t>(decimals) + 1 - all.size(), '0');
  }
  std::string int_digits = all.substr(0, all.size() - static_cast<std::size_t>(decimals));
  std::string dec_digits = all.substr(all.size() - static_cast<std::size_t>(decimals));
  // Leading zeros beyond the pattern's "0" places go; so do optional decimals.
  std::size_t strip = 0;
  while (strip < int_digits.size() && int_digits[strip] == '0' && int_digits.size() - strip > min_integer) ++strip;
  // With no "0" in the integer part even the last zero goes: 0.5 after "#.##" becomes ".5".
  int_digits.erase(0, strip);
  if (int_digits.size() < min_integer) int_digits.insert(0, min_integer - int_digits.size(), '0');
  while (dec_digits.size() > required_decimals && dec_digits.back() == '0') dec_digits.pop_back();

  std::string out;
  // Tested after rounding, so that -0.01 with one decimal gives "0.0" and not "-0.0".
  const bool is_zero = scaled == 0;
  if (value < 0 && !is_zero) out.push_back('-');
  out += int_digits;
  // The point goes together with the last optional decimal: 2 after "#.##" is "2", not "2.".
  if (!dec_digits.empty() || (point != std::string_view::npos && required_decimals > 0)) {
    out.push_back('.');
    out += dec_digits;
  }
  return out;
}

std::vector<std::string_view> SplitLines(std::string_view text, LoneCr lone_cr) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    const bool has_lf = lf != std::string_view::npos;
    std::string_view line = text.substr(start, (has_lf ? lf : text.size()) - start);
    if ((has_lf || lone_cr == LoneCr::kEndsLine) && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = has_lf ? lf + 1 : text.size();
  }
  return lines;
}

}  // namespace vm
