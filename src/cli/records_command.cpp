/*
 * Implements `records`. list, export and check read journal entries from the record store the
 * settings name, or, with --tests, merged test results, filtered by code prefix and start date.
 * report writes an HTML page: one radio's latest plan run, or a yield report over chosen runs. Bad
 * options and store failures exit kExitUsage. A radio with no plan run, or a journal that fails
 * its check, exits kExitRadio.
 */
#include <optional>
#include <string>
#include <vector>

#include "app/user_settings.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "records/batch_report.h"
#include "records/csv_export.h"
#include "records/journal_check.h"
#include "records/machine_code.h"
#include "records/record_store.h"
#include "records/radio_report.h"
#include "records/record_time.h"
#include "records/result_rows.h"
#include "records/yield_charts.h"

namespace trainradio::cli {

namespace {

using records::JournalEntry;
using records::TestEntry;

// Fields are joined by two spaces in a fixed order, and the claim time is printed as local text.
std::string JournalLine(const JournalEntry& e) {
  return e.machineCode + "  " + records::LocalText(e.claimedAt) + "  " + records::OutcomeText(e.outcome) + "  " +
         e.bench + "  " + e.operatorName + "  " + e.port + "  " + e.typeText;
}

// Test actions, operations and plan runs, oldest first.
records::StoreStatus Results(records::RecordStore& store, const records::RecordFilter& filter,
                             std::vector<records::ResultRow>& rows) {
  std::vector<TestEntry> tests;
  std::vector<records::OperationEntry> operations;
  std::vector<records::PlanRunEntry> runs;
  // Each query runs only when the one before succeeded; the first failure is returned and `rows`
  // is left as it was.
  records::StoreStatus status = store.Tests(filter, tests);
  if (status.ok()) status = store.Operations(filter, operations);
  if (status.ok()) status = store.PlanRuns(filter, runs);
  if (status.ok()) rows = records::ResultRows(tests, operations, runs);
  return status;
}

int StoreFailure(const records::RecordStore& store, const records::StoreStatus& status, std::ostream& err) {
  err << status.message << '\n';
  // Only an unavailable store adds the store's own description, so the user can see which database
  // could not be reached.
  if (status.error == records::StoreError::kUnavailable) err << "(记录数据库: " << store.Describe() << ")\n";
  return kExitUsage;
}

// The runs `records report` without --radio covers; "" or what is wrong.
std::string ReportFilter(const CliOptions& options, records::YieldFilter& filter) {
  // An empty --code sets no prefix; a non-empty one must be all digits.
  if (!options.code.empty() && !records::AllDigits(options.code)) {
    return "--code takes the leading digits of a machine code, not " + options.code;
  }
  filter.codePrefix = options.code;
  if (!options.since.empty()) {
    // Dates are given in local time and stored in the filter as UTC. --until uses its own
    // conversion, UtcUntilLocalDate.
    const std::optional<std::string> since = records::UtcFromLocalDate(options.since);
    if (!since) return "--since takes a date such as 2025-06-01 or \"2025-06-01 08:00\", not " + options.since;
    filter.sinceUtc = *since;
  }
  if (!options.until.empty()) {
    const std::optional<std::string> until = records::UtcUntilLocalDate(options.until);
    if (!until) return "--until takes a date such as 2025-06-30 or \"2025-06-30 18:00\", not " + options.until;
    filter.untilUtc = *until;
  }
  // A slot number is meaningful only within one bench, so --slot alone is refused.
  if (options.slot && !options.bench) return "--slot needs --bench: a slot is a slot of one bench";
  filter.plan = options.plan;
  filter.bench = options.bench;
  filter.slot = options.slot;
  return {};
}

// records report without --radio: the yield report of the runs chosen.
int RunYieldReport(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err) {
  records::YieldFilter filter;
  if (const std::string wrong = ReportFilter(options, filter); !wrong.empty()) {
    err << wrong << '\n';
    return kExitUsage;
  }
  const std::unique_ptr<records::RecordStore> store = records::MakeRecordStore(settings.RecordStoreConfig());
  // A second connection computes the yields while the first reads the values.
  const std::unique_ptr<records::RecordStore> side = records::MakeRecordStore(settings.RecordStoreConfig());
  records::BatchReport report;
  const records::StoreStatus status = records::LoadBatchReport(*store, *side, filter, report);
  if (!status.ok()) return StoreFailure(*store, status, err);
  // The HTML file is written only after the whole report has loaded, so a store failure leaves no
  // partial page.
  const records::StoreStatus written = records::WriteTextFile(options.htmlFile, records::BatchReportHtml(report));
  if (!written.ok()) {
    err << written.message << '\n';
    return kExitUsage;
  }
  if (!options.quiet) {
    out << "已写出良率报告（" << report.totals.runs << " 次测试，" << report.totals.radios << " 台电台，一次通过率 "
        << records::PercentText(report.totals.FirstPassYield()) << "）到 " << options.htmlFile << '\n';
  }
  return kExitOk;
}

// records report: one radio's latest plan run, or the yield of many, as an HTML page.
int RunReport(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err) {
  // --html is checked first because both kinds of report need it.
  if (options.htmlFile.empty()) {
    err << "records report needs --html FILE\n";
    return kExitUsage;
  }
  if (options.radio.empty()) return RunYieldReport(options, settings, out, err);
  // --radio must be accepted by MachineCodeValue before the store is opened.
  if (!records::MachineCodeValue(options.radio)) {
    err << "--radio takes a radio's 7-digit machine code, not " << options.radio << '\n';
    return kExitUsage;
  }
  const std::unique_ptr<records::RecordStore> store = records::MakeRecordStore(settings.RecordStoreConfig());
  records::RadioReport report;
  bool found = false;
  const records::StoreStatus status = records::LoadRadioReport(*store, options.radio, report, found);
  if (!status.ok()) return StoreFailure(*store, status, err);
  // A valid code with no plan run is a result about the radio, so it exits kExitRadio rather than
  // kExitUsage.
  if (!found) {
    err << "机器码 " << options.radio << " 没有测试计划的记录 (" << store->Describe() << ")\n";
    return kExitRadio;
  }
  const records::StoreStatus written = records::WriteTextFile(options.htmlFile, records::RadioReportHtml(report));
  if (!written.ok()) {
    err << written.message << '\n';
    return kExitUsage;
  }
  if (!options.quiet) {
    out << "已写出 " << options.radio << " 的测试报告（" << records::VerdictText(report.run.verdict) << "）到 "
        << options.htmlFile << '\n';
  }
  return kExitOk;
}

}  // namespace

int RunRecords(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err) {
  // A missing second word becomes "", which falls through to the usage message.
  const std::string verb = options.command.size() > 1 ? options.command[1] : "";
  if (verb == "report") return RunReport(options, settings, out, err);
  if (verb != "list" && verb != "export" && verb != "check") {
    err << "records needs list, export, check or report (try --help)\n";
    return kExitUsage;
  }
  records::RecordFilter filter;
  // The same --code and --since checks as ReportFilter, but these verbs take no --until, plan,
  // bench or slot.
  if (!options.code.empty() && !records::AllDigits(options.code)) {
    err << "--code takes the leading digits of a machine code, not " << options.code << '\n';
    return kExitUsage;
  }
  filter.codePrefix = options.code;
  if (!options.since.empty()) {
    const std::optional<std::string> since = records::UtcFromLocalDate(options.since);
    if (!since) {
      err << "--since takes a date such as 2025-06-01 or \"2025-06-01 08:00\", not " << options.since << '\n';
      return kExitUsage;
    }
    filter.sinceUtc = *since;
  }
  // Export's file name is checked before the store is opened.
  if (verb == "export" && options.csvFile.empty()) {
    err << "records export needs --csv FILE\n";
    return kExitUsage;
  }

  const std::unique_ptr<records::RecordStore> store = records::MakeRecordStore(settings.RecordStoreConfig());
  std::vector<JournalEntry> journal;
  std::vector<records::ResultRow> tests;
  // check always reads the journal, even when --tests is given.
  const bool wantTests = options.tests && verb != "check";
  const records::StoreStatus status = wantTests ? Results(*store, filter, tests) : store->Journal(filter, journal);
  if (!status.ok()) return StoreFailure(*store, status, err);

  if (verb == "list") {
    if (wantTests) {
      for (const records::ResultRow& t : tests) out << records::ResultLine(t) << '\n';
    } else {
      for (const JournalEntry& e : journal) out << JournalLine(e) << '\n';
    }
    // The count goes to err, so out carries only the record lines and can be piped.
    if (!options.quiet) err << (wantTests ? tests.size() : journal.size()) << " 条记录 (" << store->Describe() << ")\n";
    return kExitOk;
  }
  if (verb == "export") {
    const std::string text = wantTests ? records::TestsCsv(tests) : records::JournalCsv(journal);
    const records::StoreStatus written = records::WriteTextFile(options.csvFile, text);
    if (!written.ok()) {
      err << written.message << '\n';
      return kExitUsage;
    }
    if (!options.quiet) {
      out << "已导出 " << (wantTests ? tests.size() : journal.size()) << " 条记录到 " << options.csvFile << '\n';
    }
    return kExitOk;
  }
  // Only check reaches here; any problem it finds makes the exit kExitRadio.
  const records::CheckReport report = records::CheckJournal(journal);
  for (const std::string& line : records::CheckLines(report)) out << line << '\n';
  return report.Clean() ? kExitOk : kExitRadio;
}

}  // namespace trainradio::cli
