#pragma once
// The values of a plan file's keys, read with their problems: what the
// section readers of the plan parser share. Each function returns nullopt
// after adding a problem that names the key, its value and line.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plans/plan_ini.h"
#include "plans/plan_parser.h"
#include "plans/plan_words.h"

namespace trainradio::plans {

struct ReadContext {
  ParseOptions options;
  std::vector<PlanProblem> problems;
  void Problem(int line, std::string text) { problems.push_back({line, std::move(text)}); }
};

// The entries of `section` by lower-cased key; a key given twice is a
// problem, and its first line counts.
using KeyMap = std::map<std::string, const IniEntry*>;
KeyMap KeysOf(const IniSection& section, ReadContext& context);
std::string Lower(std::string_view text);

// The entry of `key` (any case); a problem at the section's line when it is
// missing and `required`.
const IniEntry* Find(const KeyMap& keys, std::string_view key, const IniSection& section, bool required,
                     ReadContext& context);

std::optional<int> IntegerValue(const IniEntry& entry, int low, int high, ReadContext& context);
std::optional<bool> YesNoValue(const IniEntry& entry, ReadContext& context);
// "<low>..<high>", either end empty, low not above high.
std::optional<Limits> LimitsValue(const IniEntry& entry, ReadContext& context);
// "5", "2.5", "5%": 0 to 50.
std::optional<double> PercentValue(const IniEntry& entry, ReadContext& context);
// An entry of the machine-type list.
std::optional<int> TypeIndexValue(const IniEntry& entry, ReadContext& context);
// `digits` decimal digits.
std::optional<std::string> DigitsValue(const IniEntry& entry, std::size_t digits, ReadContext& context);
// Any text but an empty one.
std::optional<std::string> TextValue(const IniEntry& entry, ReadContext& context);

template <typename Enum>
std::optional<Enum> WordValue(const IniEntry& entry, std::span<const Word<Enum>> words, ReadContext& context) {
  if (const auto value = FromWord(words, entry.value)) return value;
  context.Problem(entry.line, entry.key + "=" + entry.value + " 不是 " + Choices(words));
  return std::nullopt;
}

}  // namespace trainradio::plans
