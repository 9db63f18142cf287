// Numbering a batch from several benches at once, as a factory line does it:
// kBenches command-line programs, each on a simulated radio of its own, run
// `trainradio-cli protest init` kInits times one after the other, all on one
// records journal and one serial-number file, none naming a sequence. Once on
// the embedded SQLite journal and once on a PostgreSQL server on this machine.
//
// Every run must succeed and every code be issued once, one after the other
// without a gap; the program exits with 1 otherwise. It prints, per journal,
// how many runs succeeded, the wall time, initialisations per second and the
// p50/p99 of one whole run (process start, password, claim, 0x9F on the line).
//
//   build/bench/numbering_bench [INITS]    (default 300 per bench)

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "records/machine_code.h"
#include "records/record_store.h"
#include "sim/pty_endpoint.h"
#include "support/postgres_server.h"

extern char** environ;

namespace {

using namespace trainradio;
using Clock = std::chrono::steady_clock;

constexpr int kBenches = 3;

struct BenchRuns {
  std::vector<double> ms;  // one whole run each
  int failed = 0;
  std::string firstFailure;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One `protest init` on `port`; its exit status, stderr into `errPath`.
int RunInit(const std::string& port, const std::string& dir, const std::string& errPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string password = dir + "/pw";
  std::vector<std::string> args = {TRAINRADIO_CLI, "--port", port, "--password-file", password,
                                   "--quiet",      "protest", "init", "26", "1", "4"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, TRAINRADIO_CLI, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

// Runs the benches on the settings in `dir`; true when every run issued a
// code and the journal holds them all once, without a gap.
bool Measure(const char* name, const std::string& dir, const records::StoreConfig& journal, int inits) {
  std::vector<std::unique_ptr<sim::PtyRadio>> radios;
  for (int b = 0; b < kBenches; ++b) {
    radios.push_back(std::make_unique<sim::PtyRadio>());
    if (!radios.back()->Start()) {
      std::printf("%-10s  not measured: %s\n", name, radios.back()->ErrorText().c_str());
      return false;
    }
  }
  std::vector<BenchRuns> runs(kBenches);
  const auto start = Clock::now();
  std::vector<std::thread> benches;
  for (int b = 0; b < kBenches; ++b) {
    benches.emplace_back([&, b] {
      const std::string errPath = dir + "/bench-" + std::to_string(b) + ".err";
      BenchRuns& mine = runs[static_cast<std::size_t>(b)];
      for (int i = 0; i < inits; ++i) {
        const auto began = Clock::now();
        const int status = RunInit(radios[static_cast<std::size_t>(b)]->SlavePath(), dir, errPath);
        mine.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
        if (status != 0 && mine.failed++ == 0) mine.firstFailure = "exit " + std::to_string(status) + ": " + ReadAll(errPath);
      }
    });
  }
  for (auto& t : benches) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& radio : radios) radio->Stop();

  std::vector<double> all;
  int failed = 0;
  for (const BenchRuns& r : runs) {
    all.insert(all.end(), r.ms.begin(), r.ms.end());
    failed += r.failed;
    if (!r.firstFailure.empty()) std::printf("  first failure: %s", r.firstFailure.c_str());
  }
  std::vector<records::JournalEntry> entries;
  const records::StoreStatus read = records::MakeRecordStore(journal)->Journal({}, entries);
  std::set<std::string> codes;
  int confirmed = 0;
  for (const auto& e : entries) {
    codes.insert(e.machineCode);
    confirmed += e.outcome == records::Outcome::kConfirmed ? 1 : 0;
  }
  const int expected = kBenches * inits;
  // The default range 0000-1000 of a new serial-number file: 2610000 first.
  const bool gapless = !codes.empty() && *codes.begin() == "2610000" &&
                       *codes.rbegin() == "261" + records::SequenceText(static_cast<int>(codes.size()) - 1);
  const bool ok = read.ok() && failed == 0 && static_cast<int>(entries.size()) == expected &&
                  static_cast<int>(codes.size()) == expected && confirmed == expected && gapless;
  std::printf("%-10s  %d x %d inits: %d succeeded, %zu codes in the journal (%zu distinct, %d confirmed, %s) | "
              "%.1f s, %.1f inits/s | one run p50 %.0f ms  p99 %.0f ms  -> %s\n",
              name, kBenches, inits, expected - failed, entries.size(), codes.size(), confirmed,
              gapless ? "no gap" : "GAPS", seconds, expected / seconds, Percentile(all, 0.5), Percentile(all, 0.99),
              ok ? "ok" : "FAILED");
  if (!read.ok()) std::printf("  %s\n", read.message.c_str());
  return ok;
}

std::string FreshDir(const std::string& tag) {
  std::string dir = (std::filesystem::temp_directory_path() / ("trainradio-numbering-" + tag + "-XXXXXX")).string();
  if (::mkdtemp(dir.data()) == nullptr) return {};
  std::ofstream(dir + "/pw") << "4quart\n";
  // Settings of their own, so that nothing here touches real data.
  ::setenv("TRAINRADIO_CONFIG_DIR", dir.c_str(), 1);
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  const int inits = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  std::printf("%d benches, each running `trainradio-cli protest init 26 1 4` %d times on its own simulated radio,\n"
              "all on one journal and one serial-number file\n",
              kBenches, inits);

  const std::string sqliteDir = FreshDir("sqlite");
  if (sqliteDir.empty()) return 2;
  records::StoreConfig sqlite;
  sqlite.sqlitePath = sqliteDir + "/records.sqlite3";
  bool ok = Measure("SQLite", sqliteDir, sqlite, inits);
  std::filesystem::remove_all(sqliteDir);

  testing::PostgresServer server;
  if (!server.Start(/*durable=*/true) || !server.CreateDatabase("numbering")) {
    std::printf("PostgreSQL  not measured: %s\n", server.error().c_str());
    return 1;
  }
  const std::string pgDir = FreshDir("pg");
  if (pgDir.empty()) return 2;
  records::StoreConfig pg;
  pg.database = server.ConnectionString("numbering");
  std::ofstream(pgDir + "/trainradio.ini") << "[Records]\r\nDatabase=" << pg.database << "\r\n";
  ok = Measure("PostgreSQL", pgDir, pg, inits) && ok;
  std::filesystem::remove_all(pgDir);
  return ok ? 0 : 1;
}
