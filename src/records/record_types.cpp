#include "records/record_types.h"

#include <array>

namespace trainradio::records {

namespace {

struct OutcomeName {
  Outcome outcome;
  const char* key;
  const char* text;
};
constexpr std::array<OutcomeName, 4> kOutcomes = {{
    {Outcome::kPending, "pending", "待确认"},
    {Outcome::kConfirmed, "confirmed", "已确认"},
    {Outcome::kNoAnswer, "no_answer", "无应答"},
    {Outcome::kRefused, "refused", "未发送"},
}};

struct ActionName {
  TestAction action;
  const char* key;
  const char* text;
};
constexpr std::array<ActionName, 6> kActions = {{
    {TestAction::kReadAll, "read_all", "全部读取"},
    {TestAction::kWriteAll, "write_all", "全部改写"},
    {TestAction::kReadings, "readings", "监测参数"},
    {TestAction::kTransmitter, "transmitter", "发射测试"},
    {TestAction::kFieldStrength, "field_strength", "场强档位"},
    {TestAction::kSquelch, "squelch", "SQ门限"},
}};

}  // namespace

const char* OutcomeKey(Outcome outcome) {
  for (const auto& o : kOutcomes) {
    if (o.outcome == outcome) return o.key;
  }
  return "pending";
}

std::optional<Outcome> OutcomeFromKey(std::string_view key) {
  for (const auto& o : kOutcomes) {
    if (key == o.key) return o.outcome;
  }
  return std::nullopt;
}

const char* OutcomeText(Outcome outcome) {
  for (const auto& o : kOutcomes) {
    if (o.outcome == outcome) return o.text;
  }
  return "";
}

const char* TestActionKey(TestAction action) {
  for (const auto& a : kActions) {
    if (a.action == action) return a.key;
  }
  return "";
}

std::optional<TestAction> TestActionFromKey(std::string_view key) {
  for (const auto& a : kActions) {
    if (key == a.key) return a.action;
  }
  return std::nullopt;
}

const char* TestActionText(TestAction action) {
  for (const auto& a : kActions) {
    if (a.action == action) return a.text;
  }
  return "";
}

}  // namespace trainradio::records
