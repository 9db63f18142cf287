#pragma once
// Words of the plan format: names compared without regard to ASCII case, and
// the small tables that turn a word into a value and back.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace trainradio::plans {

bool SameWord(std::string_view a, std::string_view b);

template <typename Enum>
struct Word {
  Enum value;
  const char* text;
};

template <typename Enum>
std::optional<Enum> FromWord(std::span<const Word<Enum>> words, std::string_view text) {
  for (const Word<Enum>& w : words) {
    if (SameWord(text, w.text)) return w.value;
  }
  return std::nullopt;
}

template <typename Enum>
const char* WordOf(std::span<const Word<Enum>> words, Enum value) {
  for (const Word<Enum>& w : words) {
    if (w.value == value) return w.text;
  }
  return "";
}

// "low、mid、high 或 test": the words a key takes, for a message.
template <typename Enum>
std::string Choices(std::span<const Word<Enum>> words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " 或 " : "、";
    text += words[i].text;
  }
  return text;
}

}  // namespace trainradio::plans
