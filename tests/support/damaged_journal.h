#pragma once
// Damages a real SQLite journal on disk the way a torn write or a bad sector
// does: the page of the machine-code UNIQUE index loses its cell count, so the
// index looks empty. SQLite still opens the file and, unchecked, would take a
// code the journal already holds; PRAGMA quick_check reports the page.

#include <sqlite3.h>

#include <fstream>
#include <string>

namespace trainradio::testing {

// "" once the file is damaged, else why it could not be.
inline std::string DamageCodeIndex(const std::string& path) {
  sqlite3* db = nullptr;
  if (::sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    ::sqlite3_close(db);
    return "cannot open " + path;
  }
  // Everything into the main file first, so that the damage is where it is read.
  ::sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  long long root = 0;
  long long pageSize = 0;
  const auto read = [&](const char* sql, long long& out) {
    sqlite3_stmt* stmt = nullptr;
    if (::sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && ::sqlite3_step(stmt) == SQLITE_ROW) {
      out = ::sqlite3_column_int64(stmt, 0);
    }
    ::sqlite3_finalize(stmt);
  };
  read("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND tbl_name = 'machine_codes'"
       " AND name LIKE 'sqlite_autoindex_%'",
       root);
  read("PRAGMA page_size", pageSize);
  ::sqlite3_close(db);
  if (root < 2 || pageSize <= 0) return "no UNIQUE index of machine_codes in " + path;
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  constexpr long long kCellCountOffset = 3;  // within a b-tree page's header
  file.seekp((root - 1) * pageSize + kCellCountOffset);
  file.write("\0\0", 2);
  return file ? std::string() : "cannot write " + path;
}

}  // namespace trainradio::testing
