// How long the yield figures take on a full journal, and how much memory.
//
// 100 000 radios' plan runs of five measurements each over the last 60 days
// (every 37th radio fails its SQ threshold first and passes a retest), filled
// in one transaction by a bench-only bulk insert, on the embedded SQLite file
// and on a PostgreSQL server on this machine. Then, each in a process of its
// own so that its peak memory is its own:
//  - tab: the records window's 统计 tab on the headless host with a real
//    clock: opening it (choosers, the last 30 days, the first measurement's
//    charts), counting all time again, and choosing another measurement;
//  - report: `trainradio-cli records report --html` of all time, every
//    measurement with histogram and run chart, written to a file (its yields
//    on a second connection meanwhile).
// Beside each time, the CPU seconds it took, which other work on a shared
// machine does not stretch.
// Each runs three times, the quickest counting. Each must be ready within 2 s
// with a peak below 200 MB; the program exits with 1 when one is not.

#include <libpq-fe.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/records_statistics_template.h"
#include "app/records_window.h"
#include "app/user_settings.h"
#include "records/record_store.h"
#include "records/record_time.h"
#include "support/postgres_server.h"
#include "ui/headless_host.h"

extern char** environ;

namespace {

using namespace trainradio;
using Clock = std::chrono::steady_clock;

constexpr int kRadios = 100'000;
constexpr int kDays = 60;
constexpr double kLimitSeconds = 2.0;
constexpr long kLimitKb = 200 * 1024;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One plan run as the bench writes it.
struct Run {
  std::string startedAt, bench, slot, code, verdict;
  double values[5];
  bool fails[5];
};

constexpr const char* kNames[] = {"FieldStrengthVoltage", "SupplyLevel", "DataQuality", "SqThreshold", "StandingWave"};
constexpr double kLow[] = {1500, 700, 200, 400, -1};
constexpr double kHigh[] = {2200, -1, -1, 500, 200};

std::vector<Run> Runs() {
  std::vector<Run> runs;
  runs.reserve(kRadios + kRadios / 30);
  const auto end = std::chrono::system_clock::now() - std::chrono::minutes(10);
  const auto step = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::hours(24 * kDays)) / kRadios;
  std::uint32_t seed = 12345;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) - 0.5;
  };
  for (int r = 0; r < kRadios; ++r) {
    char code[8];
    std::snprintf(code, sizeof code, "%02d%d%04d", 25 + r / 50'000, (r / 5'000) % 10, r % 5'000 + 1);
    const bool retested = r % 37 == 5;
    for (int attempt = 0; attempt <= (retested ? 1 : 0); ++attempt) {
      Run run;
      run.startedAt = records::UtcText(end - step * (kRadios - r) + std::chrono::minutes(5 * attempt));
      run.bench = "bench-" + std::to_string(r % 4 + 1);
      run.slot = std::to_string(r / 4 % 4 + 1);
      run.code = code;
      const double centre[] = {1850, 740, 232, 455, 120};
      const double spread[] = {120, 20, 12, 30, 40};
      for (int m = 0; m < 5; ++m) {
        run.values[m] = centre[m] + spread[m] * noise();
        run.fails[m] = false;
      }
      if (retested && attempt == 0) {
        run.values[3] = 520;
        run.fails[3] = true;
      }
      run.verdict = run.fails[3] ? "fail" : "pass";
      runs.push_back(std::move(run));
    }
  }
  return runs;
}

bool FillSqlite(const std::string& path, const std::vector<Run>& runs) {
  sqlite3* db = nullptr;
  if (::sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  sqlite3_stmt* run = nullptr;
  sqlite3_stmt* value = nullptr;
  ::sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  const std::string insertRun =
      "INSERT INTO plan_runs (started_at, duration_ms, bench, operator_name, slot, port, machine_code, plan_name,"
      " plan_version, plan_sha256, verdict) VALUES (?, 4200, ?, 'op', ?, 'COM1', ?, '出厂检验', '1', '" +
      std::string(64, 'a') + "', ?)";
  ::sqlite3_prepare_v2(db, insertRun.c_str(), -1, &run, nullptr);
  ::sqlite3_prepare_v2(db,
                       "INSERT INTO plan_measurements (run_id, ordinal, step, step_kind, name, value, low, high, unit,"
                       " verdict) VALUES (?, ?, 2, 'Readings', ?, ?, ?, ?, '', ?)",
                       -1, &value, nullptr);
  bool ok = run != nullptr && value != nullptr;
  for (const Run& r : runs) {
    if (!ok) break;
    ::sqlite3_bind_text(run, 1, r.startedAt.c_str(), -1, SQLITE_TRANSIENT);
    ::sqlite3_bind_text(run, 2, r.bench.c_str(), -1, SQLITE_TRANSIENT);
    ::sqlite3_bind_text(run, 3, r.slot.c_str(), -1, SQLITE_TRANSIENT);
    ::sqlite3_bind_text(run, 4, r.code.c_str(), -1, SQLITE_TRANSIENT);
    ::sqlite3_bind_text(run, 5, r.verdict.c_str(), -1, SQLITE_TRANSIENT);
    ok = ::sqlite3_step(run) == SQLITE_DONE;
    ::sqlite3_reset(run);
    const sqlite3_int64 id = ::sqlite3_last_insert_rowid(db);
    for (int m = 0; m < 5 && ok; ++m) {
      ::sqlite3_bind_int64(value, 1, id);
      ::sqlite3_bind_int(value, 2, m);
      ::sqlite3_bind_text(value, 3, kNames[m], -1, SQLITE_STATIC);
      ::sqlite3_bind_double(value, 4, r.values[m]);
      kLow[m] < 0 ? ::sqlite3_bind_null(value, 5) : ::sqlite3_bind_double(value, 5, kLow[m]);
      kHigh[m] < 0 ? ::sqlite3_bind_null(value, 6) : ::sqlite3_bind_double(value, 6, kHigh[m]);
      ::sqlite3_bind_text(value, 7, r.fails[m] ? "fail" : "pass", -1, SQLITE_STATIC);
      ok = ::sqlite3_step(value) == SQLITE_DONE;
      ::sqlite3_reset(value);
    }
  }
  ::sqlite3_finalize(run);
  ::sqlite3_finalize(value);
  ok = ::sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
  if (!ok) std::fprintf(stderr, "SQLite fill: %s\n", ::sqlite3_errmsg(db));
  ::sqlite3_close(db);
  return ok;
}

bool Copy(PGconn* conn, const std::string& command, const std::string& rows) {
  PGresult* started = ::PQexec(conn, command.c_str());
  const bool copying = ::PQresultStatus(started) == PGRES_COPY_IN;
  ::PQclear(started);
  if (!copying || ::PQputCopyData(conn, rows.data(), static_cast<int>(rows.size())) != 1 ||
      ::PQputCopyEnd(conn, nullptr) != 1) {
    return false;
  }
  PGresult* done = ::PQgetResult(conn);
  const bool ok = ::PQresultStatus(done) == PGRES_COMMAND_OK;
  ::PQclear(done);
  while (PGresult* rest = ::PQgetResult(conn)) ::PQclear(rest);
  return ok;
}

// A fresh database: the runs get the ids 1, 2, ... in the order copied.
bool FillPostgres(const std::string& connection, const std::vector<Run>& runs) {
  PGconn* conn = ::PQconnectdb(connection.c_str());
  bool ok = ::PQstatus(conn) == CONNECTION_OK;
  std::string runRows;
  std::string valueRows;
  char number[64];
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& r = runs[i];
    runRows += r.startedAt + "\t4200\t" + r.bench + "\top\t" + r.slot + "\tCOM1\t" + r.code + "\t出厂检验\t1\t" +
               std::string(64, 'a') + "\t" + r.verdict + "\t\\N\n";
    for (int m = 0; m < 5; ++m) {
      std::snprintf(number, sizeof number, "%.17g", r.values[m]);
      valueRows += std::to_string(i + 1) + "\t" + std::to_string(m) + "\t2\tReadings\t" + kNames[m] + "\t" + number +
                   "\t" + (kLow[m] < 0 ? std::string("\\N") : std::to_string(static_cast<int>(kLow[m]))) + "\t" +
                   (kHigh[m] < 0 ? std::string("\\N") : std::to_string(static_cast<int>(kHigh[m]))) + "\t\t" +
                   (r.fails[m] ? "fail" : "pass") + "\n";
    }
  }
  ok = ok && Copy(conn,
                  "COPY plan_runs (started_at, duration_ms, bench, operator_name, slot, port, machine_code, plan_name,"
                  " plan_version, plan_sha256, verdict, error) FROM STDIN",
                  runRows);
  ok = ok && Copy(conn,
                  "COPY plan_measurements (run_id, ordinal, step, step_kind, name, value, low, high, unit, verdict)"
                  " FROM STDIN",
                  valueRows);
  // As the server's autovacuum does after so many rows.
  PGresult* analyzed = ::PQexec(conn, "ANALYZE");
  ::PQclear(analyzed);
  if (!ok) std::fprintf(stderr, "PostgreSQL fill: %s\n", ::PQerrorMessage(conn));
  ::PQfinish(conn);
  return ok;
}

struct Child {
  bool ok = false;
  double seconds = 0;
  double cpuSeconds = 0;  // user and system: what a busy machine does not stretch
  long maxRssKb = 0;
  std::string out;
};

// Runs `args` with TRAINRADIO_CONFIG_DIR set; its output, time and peak memory.
Child Spawn(const std::vector<std::string>& args, const std::string& configDir) {
  Child child;
  const std::string outPath = configDir + "/child.out";
  ::setenv("TRAINRADIO_CONFIG_DIR", configDir.c_str(), 1);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return child;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  child.seconds = Seconds(Clock::now() - start);
  child.maxRssKb = usage.ru_maxrss;
  child.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  child.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (FILE* f = std::fopen(outPath.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr) child.out += line;
    std::fclose(f);
  }
  return child;
}

// Runs `fill` on freshly made runs in a process of its own and waits for it.
// This process stays small: a spawned program's peak memory is counted from
// its parent's, since the kernel keeps the larger one across the exec.
bool FillApart(const std::function<bool(const std::vector<Run>&)>& fill) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const auto start = Clock::now();
    const std::vector<Run> runs = Runs();
    const bool ok = fill(runs);
    std::printf("%d radios, %zu plan runs, %zu measurements over %d days, filled in %.2f s\n", kRadios, runs.size(),
                runs.size() * 5, kDays, Seconds(Clock::now() - start));
    std::fflush(stdout);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The child: the statistics tab as the window runs it.
int RunTab() {
  const records::StoreConfig config = UserSettings().RecordStoreConfig();
  ui::HeadlessHost host(ui::HeadlessHost::Clock::kReal);
  RecordsWindow window(host, config);
  window.Create(nullptr);
  auto start = Clock::now();
  window.SelectItem(kIdRecordsTabs, kStatisticsTabIndex);
  const double opened = Seconds(Clock::now() - start);
  start = Clock::now();
  window.Type(kIdStatsSince, "");
  window.Click(kIdStatsRefresh);
  const double allTime = Seconds(Clock::now() - start);
  start = Clock::now();
  window.SelectItem(kIdStatsMeasurement, 3);
  const double measurement = Seconds(Clock::now() - start);
  std::printf("%.3f %.3f %.3f\n%s\n", opened, allTime, measurement, window.GetText(kIdStatsSummary).c_str());
  return host.MessageBoxTexts().empty() ? 0 : 1;
}

// The tab's three times as its child printed them; false when it printed none.
bool TabTimes(const Child& tab, double (&times)[3]) {
  return std::sscanf(tab.out.c_str(), "%lf %lf %lf", &times[0], &times[1], &times[2]) == 3;
}

// Each of tab and report kRepeats times: the quickest of each counts, as the
// one least held up by other work on the machine; the peak is the largest.
bool Measure(const char* name, const std::string& self, const std::string& configDir) {
  constexpr int kRepeats = 3;
  const std::string html = configDir + "/report.html";
  Child tab, report;
  double best[3] = {0, 0, 0};
  bool read = true, tabOk = true, reportOk = true;
  long tabPeak = 0, reportPeak = 0;
  for (int i = 0; i < kRepeats; ++i) {
    const Child t = Spawn({self, "--tab"}, configDir);
    double times[3];
    read = read && TabTimes(t, times);
    if (i == 0 || (read && times[0] + times[1] + times[2] < best[0] + best[1] + best[2])) {
      tab = t;
      std::copy(times, times + 3, best);
    }
    tabOk = tabOk && t.ok;
    tabPeak = std::max(tabPeak, t.maxRssKb);
    const Child r = Spawn({TRAINRADIO_CLI, "records", "report", "--html", html}, configDir);
    if (i == 0 || r.seconds < report.seconds) report = r;
    reportOk = reportOk && r.ok;
    reportPeak = std::max(reportPeak, r.maxRssKb);
  }
  const bool fast = read && best[0] <= kLimitSeconds && best[1] <= kLimitSeconds && best[2] <= kLimitSeconds &&
                    report.seconds <= kLimitSeconds;
  const bool small = tabPeak < kLimitKb && reportPeak < kLimitKb;
  std::printf("%-10s  tab: open %.3f s, all time %.3f s, a measurement %.3f s, peak %.1f MB (%.2f s CPU of its own in all) | "
              "report: %.3f s (%.2f s CPU of its own), peak %.1f MB, %.0f kB -> %s (quickest of %d)\n",
              name, best[0], best[1], best[2], tabPeak / 1024.0, tab.cpuSeconds, report.seconds, report.cpuSeconds,
              reportPeak / 1024.0, std::filesystem::exists(html) ? std::filesystem::file_size(html) / 1024.0 : 0.0,
              tabOk && reportOk && fast && small ? "ok" : "TOO SLOW OR TOO BIG", kRepeats);
  std::printf("%-10s  %s", "", tab.out.substr(tab.out.find('\n') + 1).c_str());
  if (!reportOk) std::printf("%-10s  report failed: %s\n", "", report.out.c_str());
  return tabOk && reportOk && fast && small;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--tab") return RunTab();
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::string dir = (std::filesystem::temp_directory_path() / "trainradio-yield-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return 2;

  const std::string sqliteDir = dir + "/sqlite";
  std::filesystem::create_directories(sqliteDir);
  // Other work on the machine stretches every time measured: say how much.
  double load[3] = {0, 0, 0};
  if (::getloadavg(load, 3) == 3) {
    std::printf("load average %.2f %.2f %.2f on %ld processors\n", load[0], load[1], load[2], ::sysconf(_SC_NPROCESSORS_ONLN));
  }
  rusage own{};
  ::getrusage(RUSAGE_SELF, &own);
  std::printf("this process: peak %.1f MB (a spawned program's peak is at least this)\n", own.ru_maxrss / 1024.0);
  ::setenv("TRAINRADIO_CONFIG_DIR", sqliteDir.c_str(), 1);
  records::StoreConfig config = UserSettings().RecordStoreConfig();
  std::printf("SQLite      ");
  bool ok = records::MakeRecordStore(config)->Open().ok() &&
            FillApart([&](const std::vector<Run>& runs) { return FillSqlite(config.sqlitePath, runs); });
  ok = ok && Measure("SQLite", self, sqliteDir);

  testing::PostgresServer server;
  if (std::getenv("TRAINRADIO_BENCH_SQLITE_ONLY") != nullptr) {
    std::printf("PostgreSQL  not measured: TRAINRADIO_BENCH_SQLITE_ONLY is set\n");
    ok = false;
  } else if (!server.Start() || !server.CreateDatabase("bench")) {
    std::printf("PostgreSQL  not measured: %s\n", server.error().c_str());
    ok = false;
  } else {
    const std::string pgDir = dir + "/postgres";
    std::filesystem::create_directories(pgDir);
    ::setenv("TRAINRADIO_CONFIG_DIR", pgDir.c_str(), 1);
    const bool set = UserSettings().SetRecordsDatabase(server.ConnectionString("bench")).ok();
    config = UserSettings().RecordStoreConfig();
    std::printf("PostgreSQL  ");
    const bool filled = set && records::MakeRecordStore(config)->Open().ok() &&
                        FillApart([&](const std::vector<Run>& runs) { return FillPostgres(config.database, runs); });
    ok = filled && Measure("PostgreSQL", self, pgDir) && ok;
  }
  // TRAINRADIO_BENCH_KEEP=1 keeps the SQLite journal for a closer look.
  if (std::getenv("TRAINRADIO_BENCH_KEEP") != nullptr) {
    std::printf("kept %s\n", dir.c_str());
  } else {
    std::filesystem::remove_all(dir);
  }
  return ok ? 0 : 1;
}
