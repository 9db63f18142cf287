#pragma once
// What the factory records: the journal of issued machine codes and the
// results of production tests, as plain values shared by every store.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trainradio::records {

enum class StoreError {
  kNone,
  kTaken,           // the machine code is already in the journal
  kBadInput,        // a value the journal cannot hold (not a 7-digit code, ...)
  kUnavailable,     // the store cannot be opened or the server reached
  kBusy,            // another program held the store for longer than the wait
  kConnectionLost,  // the server went away during the action; it may or may not have been done
  kNewerSchema,     // the database was made by a newer program
  kSchemaNotReady,  // its tables are missing or older, and this login may not change them
  kRangeFull,       // the sequence range holds no sequence above the highest issued
  kDamaged,         // the database file is damaged: no code is issued from it
  kFailed,          // any other database error
};

struct StoreStatus {
  StoreError error = StoreError::kNone;
  std::string message;  // a human sentence naming the store and the reason
  bool ok() const { return error == StoreError::kNone; }
};

// What became of an issued code. Only a pending code may change, once.
enum class Outcome {
  kPending,    // claimed; the radio's confirmation has not been seen (yet)
  kConfirmed,  // the radio answered 0x90
  kNoAnswer,   // sent, but no answer came in time
  kRefused,    // claimed but never sent (the page refused to send it)
};

// The word stored in the database ("pending", "confirmed", ...).
const char* OutcomeKey(Outcome outcome);
std::optional<Outcome> OutcomeFromKey(std::string_view key);
// The word shown to people ("待确认", "已确认", ...).
const char* OutcomeText(Outcome outcome);

// One initialise, as the page hands it to the store before it sends 0x9F.
struct CodeClaim {
  std::string year;     // production year, 2 digits
  std::string batch;    // 1 digit
  // A sequence the technician typed (0..9999): used exactly as typed, and
  // refused when the journal holds its code. nullopt: the journal's next one
  // for the year and batch within the range (see RecordStore::Claim).
  std::optional<int> sequence;
  int typeIndex = -1;   // entry of the machine-type list
  int typeCode = 0;     // the code sent for it
  std::string typeText;
  std::string port;     // what the radio was reached by: "COM1", or the device path given
  // This bench's sequence range ("序号范围"), both ends included.
  int rangeStart = 0;
  int rangeEnd = 9999;
};

struct JournalEntry {
  std::int64_t id = 0;
  std::string machineCode;  // 7 digits
  int typeIndex = -1;
  int typeCode = 0;
  std::string typeText;
  std::string year;
  std::string batch;
  int sequence = 0;
  std::string claimedAt;    // UTC, "2025-06-01T08:30:15.123Z"
  std::string bench;
  std::string operatorName;
  std::string port;
  Outcome outcome = Outcome::kPending;
  std::string concludedAt;  // UTC; empty while pending
};

struct ClaimResult {
  StoreStatus status;
  std::int64_t id = 0;               // the journal row, on success
  std::string machineCode;           // the code claimed (kTaken: the one asked for)
  int sequence = 0;                  // its sequence
  std::optional<JournalEntry> taken; // kTaken: the row that holds the code
  std::optional<int> nextFree;       // kTaken: the journal's next sequence in the range, if any
};

// What a production-test action found out about one radio.
enum class TestAction {
  kReadAll,        // band and the six parameter sets as read
  kWriteAll,       // band and the six parameter sets as written
  kReadings,       // the five readings of 0x96
  kTransmitter,    // transmitter test switched on or off
  kFieldStrength,  // field-strength level set
  kSquelch,        // SQ threshold set
};
const char* TestActionKey(TestAction action);
std::optional<TestAction> TestActionFromKey(std::string_view key);
const char* TestActionText(TestAction action);

using NamedValue = std::pair<std::string, std::string>;

struct TestRecord {
  TestAction action = TestAction::kReadings;
  std::string machineCode;         // 7 digits: from the radio's last 0x9A or the initialise
  std::vector<NamedValue> values;  // in the order they should be shown
};

struct TestEntry {
  std::int64_t id = 0;
  std::string recordedAt;  // UTC
  std::string bench;
  std::string operatorName;
  std::string machineCode;
  TestAction action = TestAction::kReadings;
  std::vector<NamedValue> values;
};

// How an operation on a radio ended.
enum class OperationResult { kOk, kFailed };
const char* OperationResultKey(OperationResult result);  // "ok", "failed"
std::optional<OperationResult> OperationResultFromKey(std::string_view key);
const char* OperationResultText(OperationResult result);  // "成功", "失败"

// The judgement of one measurement, and of a radio over all of its measurements.
enum class Verdict { kPass, kMarginal, kFail };
const char* VerdictKey(Verdict verdict);  // "pass", "marginal", "fail"
std::optional<Verdict> VerdictFromKey(std::string_view key);
const char* VerdictText(Verdict verdict);  // "通过", "临界", "不合格"

// One operation on one radio (a write, a verify, an initialise ...), as the
// station records it for every slot, whether it went well or not.
struct OperationRecord {
  std::string slot;                         // the station's slot; "" outside a station
  std::string port;                         // as given: "COM1", "/dev/serial/by-path/..."
  std::optional<std::string> machineCode;   // 7 digits; nullopt when it could not be read
  std::string operation;                    // "terminal write", "protest init", ...
  OperationResult result = OperationResult::kOk;
  std::string message;                      // the last line a person would read
  std::chrono::system_clock::time_point startedAt{};
  std::chrono::milliseconds duration{0};
};

// What every journal row of something done to one radio begins with.
struct RadioRowHead {
  std::int64_t id = 0;
  std::string startedAt;  // UTC
  std::int64_t durationMs = 0;
  std::string bench;
  std::string operatorName;
  std::string slot;
  std::string port;
  std::optional<std::string> machineCode;
};

struct OperationEntry : RadioRowHead {
  std::string operation;
  OperationResult result = OperationResult::kOk;
  std::string message;
};

// One value a plan measured, with the limits it was judged against.
struct MeasurementRecord {
  int step = 0;                 // the plan's step, from 1
  std::string stepKind;         // "Readings", ...
  std::string name;             // "FieldStrengthVoltage", ...
  double value = 0;             // finite
  std::optional<double> low;    // nullopt: open
  std::optional<double> high;   // nullopt: open
  std::string unit;             // "" where the value has no known unit
  Verdict verdict = Verdict::kPass;
  bool operator==(const MeasurementRecord&) const = default;
};

// One run of a test plan on one radio, with everything it measured.
struct PlanRunRecord {
  std::optional<std::string> machineCode;  // 7 digits; nullopt when it could not be read
  std::string planName;
  std::string planVersion;
  std::string planSha256;                  // 64 lower-case hex digits of the plan file's bytes
  Verdict verdict = Verdict::kPass;
  std::string error;                       // the step that could not be carried out; "" when none
  std::string slot;                        // "" outside a station
  std::string port;
  std::chrono::system_clock::time_point startedAt{};
  std::chrono::milliseconds duration{0};
  std::vector<MeasurementRecord> measurements;  // in the order measured
};

struct PlanRunEntry : RadioRowHead {
  std::string planName;
  std::string planVersion;
  std::string planSha256;
  Verdict verdict = Verdict::kPass;
  std::string error;
  std::vector<MeasurementRecord> measurements;
};

struct RecordFilter {
  std::string codePrefix;  // digits; empty for every code
  std::string sinceUtc;    // "2025-06-01T00:00:00.000Z"; empty for all time
  int limit = 0;           // newest first when set; 0 for all, oldest first
};

}  // namespace trainradio::records
