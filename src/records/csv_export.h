#pragma once
// Records as CSV for spreadsheet programs: UTF-8 with a byte-order mark (so
// Chinese text opens correctly), CRLF line ends, quoted fields where needed.
// A field that a spreadsheet would take for a formula gets a leading
// apostrophe. The file is replaced whole or not at all.

#include <string>
#include <vector>

#include "records/record_types.h"
#include "records/result_rows.h"

namespace trainradio::records {

// One CSV field as written, quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& value);

std::string JournalCsv(const std::vector<JournalEntry>& journal);
// One row per record: the columns of a test action, then a column for every
// value name met and a value and a verdict column for every measurement
// (its step and name) met, in the order first met, then the result, slot,
// port, plan, duration and message of operations and plan runs.
std::string TestsCsv(const std::vector<ResultRow>& rows);

// Writes `text` to `path` through a temporary file beside it.
StoreStatus WriteTextFile(const std::string& path, const std::string& text);

}  // namespace trainradio::records
