// A station at work: one `trainradio-cli --yes terminal write` (backup, write,
// verify) on 1, then 8, then 16 simulated radios at once, each holding every
// byte for its time on a 9600 baud line. Prints per run the wall time, its
// ratio to one radio's, and the command-line program's CPU time as a share of
// one core per radio (the simulated radios run in this process and are not
// counted). Every radio must be written and verified: the program exits with
// 1 otherwise.
//
//   build/bench/station_bench [RADIOS...]    (default 1 8 16)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sim/pty_endpoint.h"

extern char** environ;

namespace {

using namespace trainradio;
using Clock = std::chrono::steady_clock;

struct ChildRun {
  int status = -1;
  double wallSeconds = 0;
  double cpuSeconds = 0;  // user + system of the program
};

ChildRun Spawn(std::vector<std::string> args, const std::string& errPath) {
  args.insert(args.begin(), TRAINRADIO_CLI);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ChildRun run;
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, TRAINRADIO_CLI, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1, 8, 16};
  int most = 1;
  for (const int n : counts) most = std::max(most, n);

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("trainradio-station-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("TRAINRADIO_CONFIG_DIR", dir.c_str(), 1);
  const std::string errPath = (dir / "err.txt").string();

  sim::PtyOptions options;
  options.wireTiming = true;
  std::vector<std::unique_ptr<sim::PtyRadio>> radios;
  for (int i = 0; i < most; ++i) {
    sim::RadioModel model;
    model.MutableState().production.machineCode = 2610100 + static_cast<std::uint32_t>(i);
    radios.push_back(std::make_unique<sim::PtyRadio>(std::move(model), options));
    if (!radios.back()->Start()) {
      std::printf("not measured: %s\n", radios.back()->ErrorText().c_str());
      return 1;
    }
  }
  const std::string in = (dir / "in.ini").string();
  if (Spawn({"--port", radios[0]->SlavePath(), "--quiet", "terminal", "read", "--out", in}, errPath).status != 0) {
    std::printf("the settings file could not be read: %s\n", ReadAll(errPath).c_str());
    return 1;
  }

  std::printf("terminal write with backup and verify, 9600 baud with wire timing\n");
  std::printf("%7s %9s %9s %14s\n", "radios", "wall s", "x one", "CPU %/radio");
  double one = 0;
  bool ok = true;
  for (const int n : counts) {
    std::vector<std::string> args;
    for (int i = 0; i < n; ++i) args.insert(args.end(), {"--port", radios[static_cast<std::size_t>(i)]->SlavePath()});
    args.insert(args.end(), {"--yes", "--quiet", "terminal", "write", "--in", in});
    const ChildRun run = Spawn(args, errPath);
    if (run.status != 0) {
      std::printf("%7d failed (exit %d): %s\n", n, run.status, ReadAll(errPath).c_str());
      ok = false;
      continue;
    }
    if (n == 1 || one == 0) one = run.wallSeconds / 1.0;
    std::printf("%7d %9.2f %9.3f %14.2f\n", n, run.wallSeconds, run.wallSeconds / one,
                100.0 * run.cpuSeconds / run.wallSeconds / n);
  }
  for (auto& radio : radios) radio->Stop();
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
