/*
 * Converts the text of plan entries into typed values, adding a problem to the ReadContext for
 * every value it refuses. KeysOf and Find index a section's entries by lower-cased key. Each value
 * reader checks one entry and returns nullopt on failure, so the caller chooses which default to
 * keep.
 */
#include "plans/plan_values.h"

#include <charconv>

namespace trainradio::plans {

namespace {

constexpr int kDefaultTypeCount = 256;

// A decimal number as a person writes it: [-]digits[.digits]. No exponent,
// no "inf" or "nan".
std::optional<double> Decimal(std::string_view text) {
  // The hand scan refuses what from_chars would otherwise take or stop at, such as an exponent or
  // a second point; from_chars then supplies the value. For example, "-12.5" passes with 3 digits
  // and one point.
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  std::size_t digits = 0;
  bool point = false;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (text[k] >= '0' && text[k] <= '9') {
      ++digits;
    } else if (text[k] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Shown(const IniEntry& entry) { return entry.key + "=" + entry.value; }

}  // namespace

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Only ASCII letters change; other bytes, UTF-8 text among them, are kept as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

KeyMap KeysOf(const IniSection& section, ReadContext& context) {
  KeyMap keys;
  for (const IniEntry& entry : section.entries) {
    // The map points into section.entries, so the section must outlive it. On a repeat the first
    // entry stays, and its line is named in the problem.
    const auto [it, added] = keys.emplace(Lower(entry.key), &entry);
    if (!added) {
      context.Problem(entry.line, "键 " + entry.key + " 重复（第 " + std::to_string(it->second->line) + " 行已有）");
    }
  }
  return keys;
}

const IniEntry* Find(const KeyMap& keys, std::string_view key, const IniSection& section, bool required,
                     ReadContext& context) {
  const auto it = keys.find(Lower(key));
  if (it != keys.end()) return it->second;
  if (required) context.Problem(section.line, "[" + section.name + "] 缺少 " + std::string(key) + "=");
  return nullptr;
}

std::optional<int> IntegerValue(const IniEntry& entry, int low, int high, ReadContext& context) {
  int value = 0;
  const std::string& text = entry.value;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes a leading '-' for int, so the '-' is refused by hand. Trailing characters, an
  // overflowing number and a value outside [low, high] all give the same problem; "007" reads as
  // 7.
  if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size() ||
      value < low || value > high) {
    context.Problem(entry.line, Shown(entry) + " 不是 " + std::to_string(low) + " 到 " + std::to_string(high) +
                                    " 的整数");
    return std::nullopt;
  }
  return value;
}

std::optional<bool> YesNoValue(const IniEntry& entry, ReadContext& context) {
  if (SameWord(entry.value, "yes")) return true;
  if (SameWord(entry.value, "no")) return false;
  context.Problem(entry.line, Shown(entry) + " 不是 yes 或 no");
  return std::nullopt;
}

std::optional<Limits> LimitsValue(const IniEntry& entry, ReadContext& context) {
  const std::string_view text = entry.value;
  // Splits at the first "..": "1.5..2" gives 1.5 and 2, "..4200" gives only a high end, and
  // "3300.." gives only a low end.
  const std::size_t dots = text.find("..");
  Limits limits;
  bool ok = dots != std::string_view::npos;
  if (ok) {
    const std::string_view low = Trim(text.substr(0, dots));
    const std::string_view high = Trim(text.substr(dots + 2));
    // A missing end stays unset and sets no bound on that side.
    if (!low.empty()) ok = (limits.low = Decimal(low)).has_value();
    if (ok && !high.empty()) ok = (limits.high = Decimal(high)).has_value();
  }
  if (!ok) {
    context.Problem(entry.line, Shown(entry) + " 不是限值：应写成 下限..上限，一端可空，如 1500..2200、..4200、3300..");
    return std::nullopt;
  }
  // Equal ends pass, so 5..5 asks for exactly 5.
  if (limits.low && limits.high && *limits.low > *limits.high) {
    context.Problem(entry.line, Shown(entry) + "：下限高于上限");
    return std::nullopt;
  }
  return limits;
}

std::optional<double> PercentValue(const IniEntry& entry, ReadContext& context) {
  std::string_view text = entry.value;
  // A trailing % and any blanks before it are dropped, so "2.5 %" gives 2.5.
  if (!text.empty() && text.back() == '%') text = Trim(text.substr(0, text.size() - 1));
  const std::optional<double> value = Decimal(text);
  if (!value || *value < 0 || *value > 50) {
    context.Problem(entry.line, Shown(entry) + " 不是 0 到 50 的百分数");
    return std::nullopt;
  }
  return value;
}

std::optional<int> TypeIndexValue(const IniEntry& entry, ReadContext& context) {
  // A count of 0 or below means 256, so indexes run 0..255; a count of 4 allows 0..3.
  const int count = context.options.machineTypeCount > 0 ? context.options.machineTypeCount : kDefaultTypeCount;
  return IntegerValue(entry, 0, count - 1, context);
}

std::optional<std::string> DigitsValue(const IniEntry& entry, std::size_t digits, ReadContext& context) {
  // The length must match exactly: for two digits "7" fails, while "07" passes and is kept as text
  // with its zero.
  bool ok = entry.value.size() == digits;
  for (const char c : entry.value) ok = ok && c >= '0' && c <= '9';
  if (!ok) {
    context.Problem(entry.line, Shown(entry) + " 不是 " + std::to_string(digits) + " 位数字");
    return std::nullopt;
  }
  return entry.value;
}

std::optional<std::string> TextValue(const IniEntry& entry, ReadContext& context) {
  if (entry.value.empty()) {
    context.Problem(entry.line, entry.key + "= 不能为空");
    return std::nullopt;
  }
  return entry.value;
}

}  // namespace trainradio::plans
