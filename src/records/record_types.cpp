/*
 * Maps each record enum to the key stored in the database and the text shown to people, through
 * one constant table per enum. Two templates search a table from the start: NameOf picks the key
 * or the text through a pointer to member, and FromKey goes back from a key to the value. The
 * outcome, result and verdict keys are the words the schema's CHECK constraints allow, so a table
 * and the schema must change together.
 */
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

// The action column has no CHECK in the schema, but renaming a key would leave rows already stored
// under the old word without a match in TestActionFromKey.
constexpr std::array<Naming<TestAction>, 6> kActions = {{
    {TestAction::kReadAll, "read_all", "全部读取"},
    {TestAction::kWriteAll, "write_all", "全部改写"},
    {TestAction::kReadings, "readings", "监测参数"},
    {TestAction::kTransmitter, "transmitter", "发射测试"},
    {TestAction::kFieldStrength, "field_strength", "场强档位"},
    {TestAction::kSquelch, "squelch", "SQ门限"},
}};

// The key or text (`field`) of `value`; `fallback` for a value the table lacks.
template <typename Enum, std::size_t N>
const char* NameOf(const std::array<Naming<Enum>, N>& table, Enum value, const char* Naming<Enum>::*field,
                   const char* fallback) {
  // A value missing from the table, such as one cast from an out-of-range integer, gets the
  // caller's fallback.
  for (const auto& n : table) {
    if (n.value == value) return n.*field;
  }
  return fallback;
}

template <typename Enum, std::size_t N>
std::optional<Enum> FromKey(const std::array<Naming<Enum>, N>& table, std::string_view key) {
  // The match is exact and case-sensitive; an unknown key yields nullopt rather than a default.
  for (const auto& n : table) {
    if (key == n.key) return n.value;
  }
  return std::nullopt;
}

constexpr std::array<Naming<OperationResult>, 2> kResults = {{
    {OperationResult::kOk, "ok", "成功"},
    {OperationResult::kFailed, "failed", "失败"},
}};

constexpr std::array<Naming<Verdict>, 3> kVerdicts = {{
    {Verdict::kPass, "pass", "通过"},
    {Verdict::kMarginal, "marginal", "临界"},
    {Verdict::kFail, "fail", "不合格"},
}};

using OutcomeNaming = Naming<Outcome>;
using ActionNaming = Naming<TestAction>;

using ResultNaming = Naming<OperationResult>;
using VerdictNaming = Naming<Verdict>;

}  // namespace

// Each key function falls back to a word its column accepts: "pending" for outcomes, "failed" for
// results and "fail" for verdicts. Action keys and every text fall back to "".
const char* OutcomeKey(Outcome o) { return NameOf(kOutcomes, o, &OutcomeNaming::key, "pending"); }
std::optional<Outcome> OutcomeFromKey(std::string_view key) { return FromKey(kOutcomes, key); }
const char* OutcomeText(Outcome o) { return NameOf(kOutcomes, o, &OutcomeNaming::text, ""); }

const char* TestActionKey(TestAction a) { return NameOf(kActions, a, &ActionNaming::key, ""); }
std::optional<TestAction> TestActionFromKey(std::string_view key) { return FromKey(kActions, key); }
const char* TestActionText(TestAction a) { return NameOf(kActions, a, &ActionNaming::text, ""); }

const char* OperationResultKey(OperationResult r) { return NameOf(kResults, r, &ResultNaming::key, "failed"); }
std::optional<OperationResult> OperationResultFromKey(std::string_view key) { return FromKey(kResults, key); }
const char* OperationResultText(OperationResult r) { return NameOf(kResults, r, &ResultNaming::text, ""); }

const char* VerdictKey(Verdict v) { return NameOf(kVerdicts, v, &VerdictNaming::key, "fail"); }
std::optional<Verdict> VerdictFromKey(std::string_view key) { return FromKey(kVerdicts, key); }
const char* VerdictText(Verdict v) { return NameOf(kVerdicts, v, &VerdictNaming::text, ""); }

}  // namespace trainradio::records
