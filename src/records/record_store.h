#pragma once
// The factory's records: a journal in which every machine code appears at
// most once (a UNIQUE constraint, so no two benches can issue one code), and
// the production-test results of each radio. One transaction per action, so
// nothing is ever half-recorded.
//
// The same store runs on an embedded SQLite file (one bench) or on a
// PostgreSQL server (several benches). The schema is created and migrated by
// the program, but only under a login that may change it (the database's
// owner; the user of an SQLite file): a bench's login only reads the schema
// version and, when the tables are missing or older, says what the owner
// must do. A database made by a newer program is left alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/record_types.h"
#include "records/sql_session.h"

namespace trainradio::records {

struct StoreConfig {
  std::string database;     // a PostgreSQL connection string or URI; empty for the SQLite file
  std::string sqlitePath;   // the embedded database, when `database` is empty
  std::string bench;        // who records: the bench name ...
  std::string operatorName; // ... and the login name of the person at it
};

class RecordStore {
 public:
  static constexpr int kSchemaVersion = 3;

  RecordStore(std::unique_ptr<SqlSession> session, std::string bench, std::string operatorName);

  std::string Describe() const { return session_->Describe(); }
  const std::string& bench() const { return bench_; }
  const std::string& operatorName() const { return operator_; }

  // Opens the database and, where this login may, brings its schema up to
  // date (kSchemaNotReady where it may not). Every action below does this
  // first, so a store that could not be opened is tried again.
  StoreStatus Open();

  // Enters a code of the claim's year and batch into the journal as pending,
  // with this bench, operator and the time, in one transaction under the
  // journal's lock, so that claims of several programs take turns.
  // The sequence is the typed one, or else the journal's next: one above the
  // highest it holds for that year and batch within the claim's range (gaps
  // stay gaps), the range's start when it holds none there; kRangeFull when
  // that would pass the range's end.
  // kTaken when the journal holds a typed code already: `taken` is that row
  // and `nextFree` the journal's next sequence (none when the range is full).
  // The first claim of a store looks for damage first; a damaged database
  // refuses this and every later claim with kDamaged.
  ClaimResult Claim(const CodeClaim& claim);

  // Records what became of a pending code. A code that is not pending (or
  // does not exist) keeps its outcome and the call fails.
  StoreStatus Conclude(std::int64_t id, Outcome outcome);

  // Appends one test result with this bench, operator and the time.
  StoreStatus AppendTest(const TestRecord& record);

  // Appends one operation on a radio with this bench and operator. kBadInput,
  // recording nothing, when a machine code is given but is not 7 digits, the
  // operation is unnamed or the duration negative.
  StoreStatus AppendOperation(const OperationRecord& record);

  // Appends one plan run with this bench and operator and its measurements,
  // all in one transaction. kBadInput, recording nothing, when a machine code
  // is given but is not 7 digits, the plan has no name, the SHA-256 is not 64
  // lower-case hex digits, the duration is negative, or a measurement's value
  // or limit is not a finite number or its low limit lies above its high one.
  StoreStatus AppendPlanRun(const PlanRunRecord& record);

  StoreStatus Journal(const RecordFilter& filter, std::vector<JournalEntry>& out);
  StoreStatus Tests(const RecordFilter& filter, std::vector<TestEntry>& out);
  // By start time. A record whose machine code could not be read passes only
  // a filter without a code.
  StoreStatus Operations(const RecordFilter& filter, std::vector<OperationEntry>& out);
  // `withMeasurements` false leaves every run's measurements empty: a list of
  // verdicts over a whole journal needs no values.
  StoreStatus PlanRuns(const RecordFilter& filter, std::vector<PlanRunEntry>& out, bool withMeasurements = true);
  // The newest journal row of a radio on one of the device names `names`
  // (the port column holds the path, alone or after "COMn "); `out` stays
  // empty when the journal holds none.
  StoreStatus LastOnPort(const std::vector<std::string>& names, std::optional<JournalEntry>& out);

  // Runs one read-only statement of the records' own text (the statistics
  // queries) with bound parameters, after opening the store; `rows` gets
  // what it returns. The dialect says which SQL the caller must write.
  StoreStatus Select(const std::string& sql, const std::vector<SqlValue>& params, SqlRows& rows);
  SqlDialect Dialect() const { return session_->dialect(); }

 private:
  StoreStatus PrepareSchema();
  StoreStatus Migrate();
  StoreStatus Rollback(StoreStatus failure);
  StoreStatus CheckIntact();
  StoreStatus BeginClaim();
  // The journal's next sequence for the claim (see Claim); `highest` is the
  // highest it holds in the range, if any.
  StoreStatus NextInRange(const CodeClaim& claim, std::optional<int>& next, std::optional<int>& highest);
  void Forget(const StoreStatus& status);
  // Runs `insert` (which returns the new row's id) and then `more` for that id
  // in one write transaction; rolls back on any failure.
  StoreStatus InsertWith(const std::string& insert, const std::vector<SqlValue>& params,
                         const std::function<StoreStatus(std::int64_t id)>& more);
  // The rows of `select` that `filter` lets through, ordered by `timeColumn`;
  // refuses a code prefix that is not digits before asking the database.
  StoreStatus SelectFiltered(const std::string& select, const char* timeColumn, const RecordFilter& filter,
                             SqlRows& rows);

  std::unique_ptr<SqlSession> session_;
  std::string bench_;
  std::string operator_;
  bool ready_ = false;
  bool intactChecked_ = false;
  StoreStatus damaged_;  // what the check found, kept for every later claim
};

// The store the configuration names. Nothing is opened yet: a store that
// cannot be opened reports so on its first action.
std::unique_ptr<RecordStore> MakeRecordStore(const StoreConfig& config);

// The message for a taken code: "机器码 0810007 已于 … 分配（工位 …，操作员 …），下一个可用序号 0012".
std::string TakenMessage(const ClaimResult& result, const CodeClaim& claim);

// The message for a range without a next sequence; `highest` is the highest
// sequence the journal holds in it.
std::string RangeFullMessage(const CodeClaim& claim, std::optional<int> highest);

// This machine's host name, and the login name of the user running the program.
std::string HostName();
std::string LoginName();

}  // namespace trainradio::records
