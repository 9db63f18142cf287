/*
 * Gives each parameterised test a fresh records database on SQLite or PostgreSQL. SetUp makes a
 * temporary folder; SQLite needs only a file path in it. PostgreSQL starts one shared server on
 * the suite's first PostgreSQL test and creates a separately named database per test. If the
 * server fails to start, its reason is kept and every later PostgreSQL test is skipped. Store
 * builds stores on that database, while Admin and Rows reach it directly for setup and checks.
 */
#pragma once
// A fresh records database per test, on either backend: an SQLite file in a
// temporary folder, or a new database on a real PostgreSQL server that the
// fixture starts for the test program.

#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "records/record_store.h"
#include "support/postgres_server.h"

namespace trainradio::records::testing {

enum class Backend { kSqlite, kPostgres };

inline void PrintTo(Backend backend, std::ostream* os) {
  *os << (backend == Backend::kSqlite ? "SQLite" : "PostgreSQL");
}

// Names each instantiated case by backend for INSTANTIATE_TEST_SUITE_P.
inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::kSqlite ? "SQLite" : "PostgreSQL";
}

class StoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  // The shared server lives across all tests of the suite and is destroyed only here.
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "trainradio-records-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    if (GetParam() == Backend::kSqlite) {
      config_.sqlitePath = dir_ + "/records.sqlite3";
      return;
    }
    // A start failure is stored in startError_, so later tests skip at once instead of retrying
    // the start.
    if (!server_) {
      server_ = std::make_unique<trainradio::testing::PostgresServer>();
      if (!server_->Start()) {
        startError_ = server_->SkipText();
      }
    }
    if (!startError_.empty()) GTEST_SKIP() << startError_;
    static std::atomic<int> counter{0};
    // The process id plus a counter gives names such as "t1234_0", distinct for each test and for
    // programs running at once.
    database_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    ASSERT_TRUE(server_->CreateDatabase(database_)) << server_->error();
    config_.database = server_->ConnectionString(database_);
  }

  // The error_code overload keeps remove_all from throwing during teardown.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Each call copies the base config, so stores built for different benches or operators don't
  // affect one another.
  std::unique_ptr<RecordStore> Store(const std::string& bench = "bench-1", const std::string& who = "tester") {
    StoreConfig config = config_;
    config.bench = bench;
    config.operatorName = who;
    return MakeRecordStore(config);
  }

  // SQL of the test itself against the same database (never outside input).
  bool Admin(const std::string& sql) {
    if (GetParam() == Backend::kPostgres) return server_->Exec(database_, sql);
    sqlite3* db = nullptr;
    // The && runs the SQL only if the open succeeded. The close is called either way because
    // sqlite3_open can hand back a handle even on failure.
    bool ok = ::sqlite3_open(config_.sqlitePath.c_str(), &db) == SQLITE_OK &&
              ::sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    ::sqlite3_close(db);
    return ok;
  }

  // The rows `sql` returns, each as its columns joined by '|' (NULL as "<null>"):
  // what the database holds, read without the store.
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    // Joins one row's columns, so the values "1" and NULL become "1|<null>".
    auto add = [&rows](int columns, const char* const* values) {
      std::string row;
      for (int c = 0; c < columns; ++c) row += std::string(c > 0 ? "|" : "") + (values[c] ? values[c] : "<null>");
      rows.push_back(row);
    };
    if (GetParam() == Backend::kPostgres) {
      PGconn* conn = ::PQconnectdb(config_.database.c_str());
      PGresult* result = ::PQexec(conn, sql.c_str());
      EXPECT_EQ(::PQresultStatus(result), PGRES_TUPLES_OK) << ::PQerrorMessage(conn);
      for (int r = 0; r < ::PQntuples(result); ++r) {
        std::vector<const char*> values;
        for (int c = 0; c < ::PQnfields(result); ++c) {
          values.push_back(::PQgetisnull(result, r, c) ? nullptr : ::PQgetvalue(result, r, c));
        }
        add(static_cast<int>(values.size()), values.data());
      }
      ::PQclear(result);
      ::PQfinish(conn);
      return rows;
    }
    sqlite3* db = nullptr;
    EXPECT_EQ(::sqlite3_open(config_.sqlitePath.c_str(), &db), SQLITE_OK);
    using Add = decltype(add);
    const int code = ::sqlite3_exec(
        db, sql.c_str(),
        [](void* target, int columns, char** values, char**) {
          (*static_cast<Add*>(target))(columns, values);
          return 0;
        },
        &add, nullptr);
    EXPECT_EQ(code, SQLITE_OK) << ::sqlite3_errmsg(db);
    ::sqlite3_close(db);
    return rows;
  }

  // Defaults claim any sequence in 0..1000 for type index 4, code 0x21.
  static CodeClaim Claim(const std::string& year, const std::string& batch, int sequence, int rangeStart = 0,
                         int rangeEnd = 1000) {
    CodeClaim c;
    c.year = year;
    c.batch = batch;
    c.sequence = sequence;
    c.typeIndex = 4;
    c.typeCode = 0x21;
    c.typeText = "RM20T数字手持机UHF403~470MHz（列调型）";
    c.port = "COM1 /dev/ttyUSB0";
    c.rangeStart = rangeStart;
    c.rangeEnd = rangeEnd;
    return c;
  }

  std::vector<JournalEntry> Journal(RecordStore& store, RecordFilter filter = {}) {
    std::vector<JournalEntry> entries;
    const StoreStatus status = store.Journal(filter, entries);
    EXPECT_TRUE(status.ok()) << status.message;
    return entries;
  }

  static std::unique_ptr<trainradio::testing::PostgresServer> server_;
  static std::string startError_;
  std::string dir_;
  std::string database_;
  StoreConfig config_;
};

// Inline definitions let this header be included in several test files without duplicate symbols.
inline std::unique_ptr<trainradio::testing::PostgresServer> StoreTest::server_;
inline std::string StoreTest::startError_;

}  // namespace trainradio::records::testing
