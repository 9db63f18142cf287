/*
 * Reads the text columns a session returns as strings, integers and doubles, and writes doubles
 * back as the shortest text that reads back exactly. It wraps optional values as NULL-able
 * parameters and builds the shared filtered SELECT. Its $1, $2 and $3 placeholders match, in
 * order, the list FilterParams returns. FilteredSelect and FilterParams must therefore get the
 * same filter, since the LIMIT clause and its third parameter appear only together.
 */
#include "records/sql_rows.h"

#include <charconv>

namespace trainradio::records {

std::string Text(const SqlRow& row, std::size_t column) {
  return column < row.size() && row[column] ? *row[column] : std::string();
}

std::optional<std::string> MaybeText(const SqlRow& row, std::size_t column) {
  return column < row.size() ? row[column] : std::nullopt;
}

std::int64_t Number(const SqlRow& row, std::size_t column) {
  const std::string text = Text(row, column);
  std::int64_t value = 0;
  // from_chars leaves value at 0 when the text does not start with an integer, and unlike Real it
  // ignores trailing text, so "12abc" gives 12.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::optional<double> Real(const SqlRow& row, std::size_t column) {
  if (column >= row.size() || !row[column]) return std::nullopt;
  const std::string& text = *row[column];
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text left after the number, as in "1850 V", makes the column no number rather than 1850.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string RealText(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("0");
}

SqlValue Nullable(const std::optional<std::string>& text) {
  if (text) return *text;
  return nullptr;
}

SqlValue Nullable(const std::optional<double>& value) {
  if (value) return *value;
  return nullptr;
}

std::string FilteredSelect(const std::string& select, const char* timeColumn, const RecordFilter& filter) {
  const std::string order = filter.limit > 0 ? " DESC" : "";
  // An empty prefix matches every row, NULL codes included through COALESCE to ''. The time test
  // compares text, so $2 must share the column's form. With a limit, both time and id run newest
  // first, so LIMIT keeps the newest rows.
  std::string sql = select +
                    " WHERE substr(COALESCE(machine_code, ''), 1, length(CAST($1 AS TEXT))) = CAST($1 AS TEXT)"
                    " AND " +
                    timeColumn + " >= CAST($2 AS TEXT) ORDER BY " + timeColumn + order + ", id" + order;
  if (filter.limit > 0) sql += " LIMIT $3";
  return sql;
}

std::vector<SqlValue> FilterParams(const RecordFilter& filter) {
  std::vector<SqlValue> params{filter.codePrefix, filter.sinceUtc};
  if (filter.limit > 0) params.emplace_back(static_cast<std::int64_t>(filter.limit));
  return params;
}

}  // namespace trainradio::records
