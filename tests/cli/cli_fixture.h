#pragma once
// A command-line run in a settings folder of its own (with the production-test
// password in "pw"), against a simulated radio's line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "sim/pty_endpoint.h"

namespace trainradio::testing {

// One run of the command-line program: its exit status and what it printed.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};

inline CliRun RunCliCaptured(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = cli::RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

class CliFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("trainradio-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_suite()->name() + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("TRAINRADIO_CONFIG_DIR", dir_.c_str(), 1);
    std::ofstream(dir_ / "pw") << "4quart\n";
  }
  void TearDown() override {
    ::unsetenv("TRAINRADIO_CONFIG_DIR");
    std::filesystem::remove_all(dir_);
  }

  using Run = CliRun;
  // The program on `radio`'s line; `withPassword` adds "--password-file pw".
  Run Cli(const sim::PtyRadio& radio, std::vector<std::string> args, bool withPassword = false) {
    args.insert(args.begin(), {"--port", radio.SlavePath()});
    if (withPassword) args.insert(args.begin() + 2, {"--password-file", Path("pw")});
    return RunCliCaptured(args);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The files in the backup folder of these settings.
  std::vector<std::filesystem::path> Backups() const {
    std::vector<std::filesystem::path> found;
    if (!std::filesystem::exists(dir_ / "backups")) return found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "backups")) found.push_back(entry.path());
    return found;
  }

  std::filesystem::path dir_;
};

}  // namespace trainradio::testing
