#pragma once
// Reading the text a database returns, and writing numbers as text it reads
// back exactly: shared by the store's parts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/sql_session.h"

namespace trainradio::records {

// The column's text; "" for NULL or a column the row lacks.
std::string Text(const SqlRow& row, std::size_t column);
// The column's text, nullopt for NULL.
std::optional<std::string> MaybeText(const SqlRow& row, std::size_t column);
// The column as an integer; 0 when it is NULL or no integer.
std::int64_t Number(const SqlRow& row, std::size_t column);
// The column as a number ("1850", "1850.5", "1.5e3"); nullopt for NULL or no number.
std::optional<double> Real(const SqlRow& row, std::size_t column);

// The shortest text that reads back as the same double.
std::string RealText(double value);

// A parameter for a nullable text or number column.
SqlValue Nullable(const std::optional<std::string>& text);
SqlValue Nullable(const std::optional<double>& value);

// `select` (a SELECT of one table with a column `machine_code`, which may be
// NULL, and an `id`) narrowed to the rows `filter` lets through, ordered by
// `timeColumn` (newest first when the filter has a limit), with the
// parameters FilterParams gives. A NULL machine code passes only an empty prefix.
std::string FilteredSelect(const std::string& select, const char* timeColumn, const RecordFilter& filter);
std::vector<SqlValue> FilterParams(const RecordFilter& filter);

}  // namespace trainradio::records
