/*
 * Implements RecordStore on top of an SqlSession. Every public action first calls Open, which
 * opens the session and prepares the schema, and remembers success in ready_. Forget clears ready_
 * after a lost or unavailable connection, so the next action reopens. Claim checks the code parts,
 * then runs a one-time damage check, then opens a write transaction that takes an advisory lock on
 * PostgreSQL. It then picks the sequence and inserts with ON CONFLICT DO NOTHING, so a taken code
 * returns no id and is rolled back as kTaken. Writes with child rows go through InsertWith in one
 * transaction, and reads map result columns by position into entry structs.
 */
#include "records/record_store.h"

#include "core/accounts.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <map>
#include <utility>

#include "records/machine_code.h"
#include "records/postgres_session.h"
#include "records/record_time.h"
#include "records/sql_rows.h"
#include "records/sqlite_session.h"

namespace trainradio::records {

namespace {

// Claims of several programs take turns: each reads the journal's highest
// sequence and enters the next one before the next program may look.
constexpr const char* kPostgresClaimLock = "SELECT pg_advisory_xact_lock(7271051)";

// The column order here is the index order EntryFrom reads (0 to 13), so adding or moving a column
// means changing both.
constexpr const char* kJournalColumns =
    "SELECT id, machine_code, type_index, type_code, type_text, production_year, batch, sequence,"
    " claimed_at, bench, operator_name, port, outcome, concluded_at FROM machine_codes";
// Maps one journal row by column position; an outcome key it does not know reads as pending rather
// than failing the whole read.
JournalEntry EntryFrom(const SqlRow& row) {
  JournalEntry e;
  e.id = Number(row, 0);
  e.machineCode = Text(row, 1);
  e.typeIndex = static_cast<int>(Number(row, 2));
  e.typeCode = static_cast<int>(Number(row, 3));
  e.typeText = Text(row, 4);
  e.year = Text(row, 5);
  e.batch = Text(row, 6);
  e.sequence = static_cast<int>(Number(row, 7));
  e.claimedAt = Text(row, 8);
  e.bench = Text(row, 9);
  e.operatorName = Text(row, 10);
  e.port = Text(row, 11);
  e.outcome = OutcomeFromKey(Text(row, 12)).value_or(Outcome::kPending);
  e.concludedAt = Text(row, 13);
  return e;
}

// An empty prefix passes, so a filter without a code is accepted; any non-digit character is
// refused before the text reaches SQL.
bool IsDigits(const std::string& text) { return text.empty() || AllDigits(text); }

}  // namespace

RecordStore::RecordStore(std::unique_ptr<SqlSession> session, std::string bench, std::string operatorName)
    : session_(std::move(session)), bench_(std::move(bench)), operator_(std::move(operatorName)) {}

// Only a lost connection or an unavailable database reset ready_, so the next Open reconnects and
// prepares the schema again; errors such as bad input or a taken code keep the session as it is.
void RecordStore::Forget(const StoreStatus& status) {
  if (status.error == StoreError::kConnectionLost || status.error == StoreError::kUnavailable) ready_ = false;
}

// The ROLLBACK's own status is ignored, so the caller always sees the failure that caused it, not
// a secondary error from rolling back.
StoreStatus RecordStore::Rollback(StoreStatus failure) {
  session_->Exec("ROLLBACK");
  Forget(failure);
  return failure;
}

// Once ready, this returns at once without touching the database; any failure in opening or
// preparing the schema leaves ready_ false, so the next action tries again.
StoreStatus RecordStore::Open() {
  if (ready_) return {};
  StoreStatus status = session_->Open();
  if (status.ok()) status = PrepareSchema();
  ready_ = status.ok();
  return status;
}

// Only ok or kDamaged is cached for the life of the store; after kDamaged, every later claim gets
// that same status without checking again.
StoreStatus RecordStore::CheckIntact() {
  if (!intactChecked_) {
    StoreStatus status = session_->CheckIntegrity();
    if (status.error != StoreError::kDamaged && !status.ok()) return status;  // a busy file is looked at next time
    damaged_ = std::move(status);
    intactChecked_ = true;
  }
  return damaged_;
}

// The advisory lock is taken inside the transaction, so it lasts until COMMIT or ROLLBACK; if
// taking it fails, the transaction is rolled back. On SQLite, BeginWrite alone serialises the
// claims.
StoreStatus RecordStore::BeginClaim() {
  StoreStatus status = session_->BeginWrite();
  if (status.ok() && session_->dialect() == SqlDialect::kPostgres) {
    if (status = session_->Exec(kPostgresClaimLock); !status.ok()) return Rollback(status);
  }
  // A failed BeginWrite may mean the connection is gone; on success this does nothing.
  Forget(status);
  return status;
}

// The range is clamped to 0..kMaxSequence. Example: range 0010-0050, with the journal holding 0012
// and 0030, gives highest 30 and next 31, so 0013-0029 stay unused; with 0050 held, the candidate
// 51 passes the end and next stays empty.
StoreStatus RecordStore::NextInRange(const CodeClaim& claim, std::optional<int>& next, std::optional<int>& highest) {
  next.reset();
  highest.reset();
  const int start = std::max(claim.rangeStart, 0);
  const int end = std::min(claim.rangeEnd, kMaxSequence);
  // An empty range is not an error here: next stays empty, and Claim turns that into kRangeFull.
  if (start > end) return {};
  SqlRows rows;
  const StoreStatus status = session_->Exec(
      "SELECT max(sequence) FROM machine_codes WHERE production_year = $1 AND batch = $2"
      " AND sequence >= $3 AND sequence <= $4",
      {claim.year, claim.batch, static_cast<std::int64_t>(start), static_cast<std::int64_t>(end)}, &rows);
  if (!status.ok()) return status;
  // max() over no matching rows yields one NULL row, so the null test is what leaves highest
  // empty.
  if (!rows.empty() && !rows[0].empty() && rows[0][0]) highest = static_cast<int>(Number(rows[0], 0));
  // A fresh page offers 0001 even when its range starts at 0000, so the
  // journal never hands out 0000 by itself; a typed 0000 is still taken.
  const int candidate = highest ? *highest + 1 : std::max(start, 1);
  if (candidate <= end) next = candidate;
  return status;
}

ClaimResult RecordStore::Claim(const CodeClaim& claim) {
  ClaimResult result;
  // An automatic claim is checked with sequence 0, so its year and batch are still validated
  // before anything opens.
  if (!ComposeMachineCode(claim.year, claim.batch, claim.sequence.value_or(0))) {
    result.status = {StoreError::kBadInput, "机器码必须由 2 位年份、1 位批次和 0 到 9999 的序号组成"};
    return result;
  }
  // Open, then the damage check, then the transaction: a damaged or unopened store never takes the
  // claim lock.
  if (result.status = Open(); !result.status.ok()) return result;
  if (result.status = CheckIntact(); !result.status.ok()) return result;
  if (result.status = BeginClaim(); !result.status.ok()) return result;
  std::optional<int> next;
  std::optional<int> highest;
  // A typed sequence skips the range entirely, so a typed code outside the claim's range is still
  // entered if it is free.
  if (!claim.sequence) {
    if (result.status = NextInRange(claim, next, highest); !result.status.ok()) {
      result.status = Rollback(result.status);
      return result;
    }
    if (!next) {
      result.status = Rollback({StoreError::kRangeFull, RangeFullMessage(claim, highest)});
      return result;
    }
  }
  result.sequence = claim.sequence ? *claim.sequence : *next;
  const std::string code = *ComposeMachineCode(claim.year, claim.batch, result.sequence);
  result.machineCode = code;
  SqlRows rows;
  // With ON CONFLICT DO NOTHING, an existing code produces no returned row instead of a constraint
  // error, so an empty result is how a taken code is told apart from a write failure.
  result.status = session_->Exec(
      "INSERT INTO machine_codes (machine_code, code_value, production_year, batch, sequence, type_index,"
      " type_code, type_text, claimed_at, bench, operator_name, port)"
      " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)"
      " ON CONFLICT (machine_code) DO NOTHING RETURNING id",
      {code, static_cast<std::int64_t>(*MachineCodeValue(code)), claim.year, claim.batch,
       static_cast<std::int64_t>(result.sequence), static_cast<std::int64_t>(claim.typeIndex),
       static_cast<std::int64_t>(claim.typeCode), claim.typeText, NowUtcText(), bench_, operator_, claim.port},
      &rows);
  if (!result.status.ok()) {
    result.status = Rollback(result.status);
    return result;
  }
  // The id is taken only after COMMIT succeeds; a failed commit is rolled back and no id is
  // reported.
  if (!rows.empty()) {
    if (result.status = session_->Exec("COMMIT"); !result.status.ok()) {
      result.status = Rollback(result.status);
      return result;
    }
    result.id = Number(rows[0], 0);
    return result;
  }
  // Taken: say by whom and when, and which number the journal gives next.
  if (session_->Exec(std::string(kJournalColumns) + " WHERE machine_code = $1", {code}, &rows).ok() && !rows.empty()) {
    result.taken = EntryFrom(rows[0]);
  }
  // nextFree is computed from the claim's range even when the caller typed the sequence.
  if (NextInRange(claim, next, highest).ok()) result.nextFree = next;
  result.status = Rollback({StoreError::kTaken, TakenMessage(result, claim)});
  return result;
}

// The outcome = 'pending' guard means a concluded row is never overwritten; no returned row,
// whether the row is already concluded or the id is unknown, becomes kBadInput.
StoreStatus RecordStore::Conclude(std::int64_t id, Outcome outcome) {
  if (outcome == Outcome::kPending) return {StoreError::kBadInput, "只能记录确认、无应答或未发送"};
  if (StoreStatus status = Open(); !status.ok()) return status;
  SqlRows rows;
  StoreStatus status = session_->Exec(
      "UPDATE machine_codes SET outcome = $1, concluded_at = $2 WHERE id = $3 AND outcome = 'pending' RETURNING id",
      {std::string(OutcomeKey(outcome)), NowUtcText(), id}, &rows);
  Forget(status);
  if (status.ok() && rows.empty()) {
    status = {StoreError::kBadInput, "日志中没有待确认的第 " + std::to_string(id) + " 条记录"};
  }
  return status;
}

// The id passed to `more` comes from the insert's RETURNING column, and `more` runs inside the
// same transaction, so child rows commit or vanish together with their parent.
StoreStatus RecordStore::InsertWith(const std::string& insert, const std::vector<SqlValue>& params,
                                    const std::function<StoreStatus(std::int64_t id)>& more) {
  if (StoreStatus status = Open(); !status.ok()) return status;
  StoreStatus status = session_->BeginWrite();
  if (!status.ok()) {
    Forget(status);
    return status;
  }
  SqlRows rows;
  status = session_->Exec(insert, params, &rows);
  // An insert that succeeds but returns no id is treated as kFailed and rolled back.
  if (!status.ok() || rows.empty()) return Rollback(status.ok() ? StoreStatus{StoreError::kFailed, "无法写入记录"} : status);
  if (status = more(Number(rows[0], 0)); !status.ok()) return Rollback(status);
  status = session_->Exec("COMMIT");
  if (!status.ok()) return Rollback(status);
  return status;
}

StoreStatus RecordStore::AppendTest(const TestRecord& record) {
  if (!MachineCodeValue(record.machineCode)) {
    return {StoreError::kBadInput, "测试记录的机器码必须是 7 位数字：" + record.machineCode};
  }
  return InsertWith(
      "INSERT INTO test_records (recorded_at, bench, operator_name, machine_code, action)"
      " VALUES ($1, $2, $3, $4, $5) RETURNING id",
      {NowUtcText(), bench_, operator_, record.machineCode, std::string(TestActionKey(record.action))},
      [&](std::int64_t id) {
        std::int64_t position = 0;
        // Each value gets an increasing ordinal in the order of record.values, which is the order
        // Tests reads them back in.
        for (const auto& [name, value] : record.values) {
          StoreStatus status = session_->Exec(
              "INSERT INTO test_values (record_id, ordinal, name, value) VALUES ($1, $2, $3, $4)",
              {id, position++, name, value});
          if (!status.ok()) return status;
        }
        return StoreStatus{};
      });
}

StoreStatus RecordStore::SelectFiltered(const std::string& select, const char* timeColumn,
                                        const RecordFilter& filter, SqlRows& rows) {
  if (!IsDigits(filter.codePrefix)) return {StoreError::kBadInput, "机器码筛选只能是数字：" + filter.codePrefix};
  if (StoreStatus status = Open(); !status.ok()) return status;
  const StoreStatus status = session_->Exec(FilteredSelect(select, timeColumn, filter), FilterParams(filter), &rows);
  Forget(status);
  return status;
}

StoreStatus RecordStore::Journal(const RecordFilter& filter, std::vector<JournalEntry>& out) {
  out.clear();
  SqlRows rows;
  const StoreStatus status = SelectFiltered(kJournalColumns, "claimed_at", filter, rows);
  if (!status.ok()) return status;
  for (const SqlRow& row : rows) out.push_back(EntryFrom(row));
  return status;
}

StoreStatus RecordStore::LastOnPort(const std::vector<std::string>& names, std::optional<JournalEntry>& out) {
  out.reset();
  if (names.empty()) return {};
  if (StoreStatus status = Open(); !status.ok()) return status;
  std::string where;
  std::vector<SqlValue> params;
  for (const std::string& name : names) {
    // Each name binds one parameter numbered from params.size(), so the second name uses $2. The
    // CAST gives the parameter a text type for PostgreSQL.
    const std::string n = "CAST($" + std::to_string(params.size() + 1) + " AS TEXT)";
    where += std::string(where.empty() ? "" : " OR ") + "port = " + n + " OR substr(port, length(port) - length(" +
             n + ")) = ' ' || " + n;
    params.emplace_back(name);
  }
  SqlRows rows;
  const StoreStatus status = session_->Exec(
      std::string(kJournalColumns) + " WHERE " + where + " ORDER BY claimed_at DESC, id DESC LIMIT 1", params, &rows);
  Forget(status);
  if (status.ok() && !rows.empty()) out = EntryFrom(rows[0]);
  return status;
}

StoreStatus RecordStore::Select(const std::string& sql, const std::vector<SqlValue>& params, SqlRows& rows) {
  rows.clear();
  if (StoreStatus status = Open(); !status.ok()) return status;
  const StoreStatus status = session_->Exec(sql, params, &rows);
  Forget(status);
  return status;
}

StoreStatus RecordStore::Tests(const RecordFilter& filter, std::vector<TestEntry>& out) {
  out.clear();
  SqlRows rows;
  StoreStatus status = SelectFiltered(
      "SELECT id, recorded_at, bench, operator_name, machine_code, action FROM test_records", "recorded_at", filter,
      rows);
  // Returning early on no rows is also what makes byId.begin() valid below.
  if (!status.ok() || rows.empty()) return status;
  std::map<std::int64_t, std::size_t> byId;
  for (const SqlRow& row : rows) {
    TestEntry e;
    e.id = Number(row, 0);
    e.recordedAt = Text(row, 1);
    e.bench = Text(row, 2);
    e.operatorName = Text(row, 3);
    e.machineCode = Text(row, 4);
    e.action = TestActionFromKey(Text(row, 5)).value_or(TestAction::kReadings);
    byId[e.id] = out.size();
    out.push_back(std::move(e));
  }
  // The values of the rows found: a record and its values were committed together.
  std::int64_t low = byId.begin()->first;
  std::int64_t high = byId.rbegin()->first;
  status = session_->Exec(
      "SELECT record_id, name, value FROM test_values WHERE record_id >= $1 AND record_id <= $2"
      " ORDER BY record_id, ordinal",
      {low, high}, &rows);
  Forget(status);
  if (!status.ok()) {
    // On failure no records are returned at all, so a caller never sees records without their
    // values.
    out.clear();
    return status;
  }
  for (const SqlRow& row : rows) {
    const auto it = byId.find(Number(row, 0));
    if (it != byId.end()) out[it->second].values.emplace_back(Text(row, 1), Text(row, 2));
  }
  return status;
}

std::unique_ptr<RecordStore> MakeRecordStore(const StoreConfig& config) {
  std::unique_ptr<SqlSession> session;
  // An empty connection string selects the SQLite file; anything else goes to PostgreSQL.
  if (config.database.empty()) {
    session = std::make_unique<SqliteSession>(config.sqlitePath);
  } else {
    session = std::make_unique<PostgresSession>(config.database);
  }
  return std::make_unique<RecordStore>(std::move(session), config.bench, config.operatorName);
}

// Without a taken row, the message omits when and by whom; without nextFree, it reports the range
// as exhausted.
std::string TakenMessage(const ClaimResult& result, const CodeClaim& claim) {
  std::string text = "机器码 " + result.machineCode + " 已";
  if (result.taken) {
    text += "于 " + LocalText(result.taken->claimedAt) + " 分配（工位 " + result.taken->bench + "，操作员 " +
            result.taken->operatorName + "）";
  } else {
    text += "分配";
  }
  if (result.nextFree) {
    text += "，下一个可用序号 " + SequenceText(*result.nextFree);
  } else {
    text += "，序号范围 " + SequenceText(claim.rangeStart) + "-" + SequenceText(claim.rangeEnd) + " 内已无可用序号";
  }
  return text;
}

// The year and batch part appears only when the journal holds some sequence in the range.
std::string RangeFullMessage(const CodeClaim& claim, std::optional<int> highest) {
  std::string text = "序号范围 " + SequenceText(claim.rangeStart) + "-" + SequenceText(claim.rangeEnd) + " 内已无可用序号";
  if (highest) text += "（" + claim.year + " 年第 " + claim.batch + " 批已分配到 " + SequenceText(*highest) + "）";
  return text + "，请设置新的序号范围或批次";
}

std::string HostName() {
  char name[256] = {};
  // The zero-filled buffer and size minus one keep the name terminated even if the system
  // truncates it; a failure or an empty name gives "localhost".
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

std::string LoginName() {
  // The account the program runs under, not an environment value anyone can set.
  if (const auto account = AccountOf(::getuid()); account && !account->name.empty()) return account->name;
  // When the account has no name, the numeric uid is shown instead.
  return "uid " + std::to_string(::getuid());
}

}  // namespace trainradio::records
