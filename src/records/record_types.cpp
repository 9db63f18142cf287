#include "records/record_types.h"

#include <array>

namespace trainradio::records {

namespace {

// How a value of an enum is kept in the journal (key) and shown (text).
template <typename Enum>
struct Naming {
  Enum value;
  const char* key;
  const char* text;
};

constexpr std::array<Naming<Outcome>, 4> kOutcomes = {{
    {Outcome::kPending, "pending", "待确认"},
    {Outcome::kConfirmed, "confirmed", "已确认"},
    {Outcome::kNoAnswer, "no_answer", "无应答"},
    {Outcome::kRefused, "refused", "未发送"},
}};

constexpr std::array<Naming<TestAction>, 6> kActions = {{
    {TestAction::kReadAll, "read_all", "全部读取"},
    {TestAction::kWriteAll, "write_all", "全部改写"},
    {TestAction::kReadings, "readings", "监测参数"},
    {TestAction::kTransmitter, "transmitter", "发射测试"},
    {TestAction::kFieldStrength, "field_strength", "场强档位"},
    {TestAction::kSquelch, "squelch", "SQ门限"},
}};

// The naming of `value`, or nullptr for a value the table lacks.
template <typename Enum, std::size_t N>
const Naming<Enum>* Find(const std::array<Naming<Enum>, N>& table, Enum value) {
  for (const auto& n : table) {
    if (n.value == value) return &n;
  }
  return nullptr;
}

template <typename Enum, std::size_t N>
std::optional<Enum> FromKey(const std::array<Naming<Enum>, N>& table, std::string_view key) {
  for (const auto& n : table) {
    if (key == n.key) return n.value;
  }
  return std::nullopt;
}

}  // namespace

const char* OutcomeKey(Outcome outcome) {
  const auto* n = Find(kOutcomes, outcome);
  return n ? n->key : "pending";
}

std::optional<Outcome> OutcomeFromKey(std::string_view key) { return FromKey(kOutcomes, key); }

const char* OutcomeText(Outcome outcome) {
  const auto* n = Find(kOutcomes, outcome);
  return n ? n->text : "";
}

const char* TestActionKey(TestAction action) {
  const auto* n = Find(kActions, action);
  return n ? n->key : "";
}

std::optional<TestAction> TestActionFromKey(std::string_view key) { return FromKey(kActions, key); }

const char* TestActionText(TestAction action) {
  const auto* n = Find(kActions, action);
  return n ? n->text : "";
}

}  // namespace trainradio::records
