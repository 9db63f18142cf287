// What the records cost an initialise, beside what the radio line costs it.
//
// For each store (the embedded SQLite file and a PostgreSQL server on this
// machine, both syncing every commit to disk as they do in use):
//  - claim: the time of one journal claim (RecordStore::Claim), p50 and p99;
//  - initialise: the whole store side of one "初始化机型" (MachineNumbering:
//    checks, claim, serial-number file, then the outcome when 0x90 arrives),
//    as initialisations per second and p99.
// Beside them, the time one 0x9F exchange needs on the line at 9600 baud:
// 11 bytes out and 5 back at 10 bits a byte, plus the 50 ms pause of every
// serial write. The store must never be the slower part; the program exits
// with 1 when it is.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "protest/machine_numbering.h"
#include "records/record_store.h"
#include "support/postgres_server.h"

namespace {

using namespace trainradio;
using Clock = std::chrono::steady_clock;

constexpr int kClaims = 2000;
constexpr double kBaud = 9600;
constexpr double kBitsPerByte = 10;
constexpr double kRequestBytes = 11;
constexpr double kResponseBytes = 5;
constexpr double kWritePauseMs = 50;

double ExchangeMs() { return (kRequestBytes + kResponseBytes) * kBitsPerByte / kBaud * 1000.0 + kWritePauseMs; }

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const std::size_t index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
  double claimP50 = 0;
  double claimP99 = 0;
  double initPerSecond = 0;
  double initP99 = 0;
  bool ok = false;
};

Figures Measure(const records::StoreConfig& config, const std::string& dir) {
  Figures f;
  auto store = records::MakeRecordStore(config);
  if (const auto opened = store->Open(); !opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.message.c_str());
    return f;
  }
  std::vector<double> claims;
  for (int i = 0; i < kClaims; ++i) {
    records::CodeClaim c;
    c.year = "25";
    c.batch = "1";
    c.sequence = i;
    c.typeIndex = 4;
    c.typeCode = 0x21;
    c.typeText = "RM20T";
    c.port = "COM1";
    c.rangeEnd = 9999;
    const auto start = Clock::now();
    const auto r = store->Claim(c);
    claims.push_back(Ms(Clock::now() - start));
    if (!r.status.ok()) {
      std::fprintf(stderr, "claim failed: %s\n", r.status.message.c_str());
      return f;
    }
  }
  protest::MachineNumbering numbering(*store, dir + "/ProTestSerial.ini");
  std::vector<double> inits;
  const auto all = Clock::now();
  for (int i = 0; i < kClaims; ++i) {
    const protest::NumberingRequest request{4, "25", "2", std::to_string(i), "0", "9999", "COM1"};
    const auto start = Clock::now();
    const auto r = numbering.Claim(request);
    const auto done = r.ok() ? numbering.Conclude(r.ticket, records::Outcome::kConfirmed) : records::StoreStatus{};
    inits.push_back(Ms(Clock::now() - start));
    if (!r.ok() || !done.ok()) {
      std::fprintf(stderr, "initialise failed: %s%s\n", r.message.c_str(), done.message.c_str());
      return f;
    }
  }
  const double seconds = Ms(Clock::now() - all) / 1000.0;
  f.claimP50 = Percentile(claims, 0.50);
  f.claimP99 = Percentile(claims, 0.99);
  f.initPerSecond = kClaims / seconds;
  f.initP99 = Percentile(inits, 0.99);
  f.ok = true;
  return f;
}

bool Report(const char* name, const Figures& f) {
  if (!f.ok) {
    std::printf("%-10s  not measured\n", name);
    return false;
  }
  const double exchange = ExchangeMs();
  const bool faster = f.claimP99 < exchange && f.initP99 < exchange;
  std::printf("%-10s  claim p50 %7.3f ms  p99 %7.3f ms | initialise %8.0f /s  p99 %7.3f ms | 0x9F exchange %.2f ms"
              "  -> store %s\n",
              name, f.claimP50, f.claimP99, f.initPerSecond, f.initP99, exchange,
              faster ? "faster" : "SLOWER");
  return faster;
}

}  // namespace

int main() {
  std::string dir = (std::filesystem::temp_directory_path() / "trainradio-records-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 2;
  std::printf("%d claims and %d initialisations per store; the line allows one initialise every %.2f ms "
              "(%.0f per second)\n",
              kClaims, kClaims, ExchangeMs(), 1000.0 / ExchangeMs());

  records::StoreConfig sqlite;
  sqlite.sqlitePath = dir + "/records.sqlite3";
  sqlite.bench = "bench";
  sqlite.operatorName = "op";
  bool ok = Report("SQLite", Measure(sqlite, dir));

  testing::PostgresServer server;
  if (!server.Start(/*durable=*/true) || !server.CreateDatabase("bench")) {
    std::printf("PostgreSQL  not measured: %s\n", server.error().c_str());
    ok = false;
  } else {
    records::StoreConfig pg = sqlite;
    pg.database = server.ConnectionString("bench");
    ok = Report("PostgreSQL", Measure(pg, dir)) && ok;
  }
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
