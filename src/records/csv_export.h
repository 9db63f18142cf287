#pragma once
// Records as CSV for spreadsheet programs: UTF-8 with a byte-order mark (so
// Chinese text opens correctly), CRLF line ends, quoted fields where needed.
// A field that a spreadsheet would take for a formula gets a leading
// apostrophe. The file is replaced whole or not at all.

#include <string>
#include <vector>

#include "records/record_types.h"

namespace trainradio::records {

// One CSV field as written, quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& value);

std::string JournalCsv(const std::vector<JournalEntry>& journal);
// One row per test action; the value columns are every value name met, in
// the order first met.
std::string TestsCsv(const std::vector<TestEntry>& tests);

// Writes `text` to `path` through a temporary file beside it.
StoreStatus WriteTextFile(const std::string& path, const std::string& text);

}  // namespace trainradio::records
