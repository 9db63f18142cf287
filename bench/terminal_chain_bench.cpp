// Time of the basic page's read chain and write chain against the simulated
// radio on a paced pseudo-terminal line, divided by the floor that the line
// and the mandated waits allow.
//
// Floor: bench/chain_floor.h, with the 100 ms pause the read chain makes
// before 0x16.
//
// "write+safety" is the same write with "写前备份" and "写后校验" on, as the
// page makes it (and as a command-line write does): the backup read and its
// file, the write, then the read-back and the comparison; from the click to
// the page's buttons coming back. Its ratio is to the bare write's median,
// the cost of safety.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "chain_floor.h"
#include "logged_radio.h"
#include "exchange/program_state.h"
#include "link/serial_link.h"
#include "sim/pty_endpoint.h"
#include "sim/radio_model.h"
#include "sim/radio_state.h"
#include "terminal/basic_info_page.h"
#include "terminal/terminal_settings_dialog.h"
#include "ui/headless_host.h"
#include "exchange/receiving_window.h"
#include "session/radio_session.h"

namespace {

using namespace trainradio;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;
constexpr int kTimeoutMs = 20000;
// Longer than the line's pause after the last write, so each chain starts on a free line.
constexpr int kSettleMs = 100;
constexpr double kPauseBefore0x16Ms = 100;

using bench::ChainExchange;
using bench::FloorMs;

struct Result {
  double floorMs = 0;
  std::vector<double> measuredMs;
};

int Run(std::uint32_t baud, Result& read, Result& write, Result& safe) {
  bench::LoggedRadio radio(baud);
  if (!radio.Start()) return 1;

  ui::HeadlessHost host(ui::HeadlessHost::Clock::kReal);
  SerialLink link;
  link.Mapping().SetOverride(1, radio.SlavePath());
  // The line's pauses on a writer thread of their own, as in the program.
  RadioSession session(host.eventLoop(), link, LineDriver::kWriterThread);
  if (!session.Open(1, baud)) {
    std::fprintf(stderr, "%s\n", link.LastFailureText().c_str());
    return 1;
  }
  ProgramState state(host, session);
  std::string lastText;
  Clock::time_point lastTime;
  state.AppendLog = [&](std::uint8_t, const std::string& text) {
    lastText = text;
    lastTime = Clock::now();
  };
  TerminalSettingsDialog dialog(state);
  dialog.Create(nullptr);
  dialog.Show(true);
  AttachReceivers(session, host, dialog);
  BasicInfoPage& page = dialog.basicPage();

  auto chainOf = [&](std::size_t from) {
    return radio.ChainFrom(from, [](std::uint8_t code) { return code == 0x16 ? kPauseBefore0x16Ms : 0; });
  };

  for (int round = 0; round < kRounds; ++round) {
    for (auto [button, done, result] :
         {std::tuple{kIdReadButton, "\r\n人工功率读取成功!", &read}, std::tuple{kIdWriteButton, "\r\n人工功率设置成功!", &write}}) {
      host.RunUntil([&page, b = button] { return page.IsEnabled(b); }, kTimeoutMs);
      host.RunUntil([] { return false; }, kSettleMs);
      const std::size_t first = radio.RequestCount();
      lastText.clear();
      const Clock::time_point start = Clock::now();
      page.Click(button);
      const std::string wanted = done;
      if (!host.RunUntil([&] { return lastText == wanted; }, kTimeoutMs)) {
        std::fprintf(stderr, "chain did not end at %u baud\n", baud);
        return 1;
      }
      result->measuredMs.push_back(std::chrono::duration<double, std::milli>(lastTime - start).count());
      if (round == 0) result->floorMs = FloorMs(chainOf(first), baud);
    }
  }
  // The same write with "写前备份" and "写后校验" on.
  char backupDir[] = "/tmp/trainradio-bench-backups.XXXXXX";
  if (::mkdtemp(backupDir) == nullptr) return 1;
  state.backupDirectory = backupDir;
  state.backupKeep = 0;
  state.backupBeforeWrite = true;
  state.verifyAfterWrite = true;
  for (int round = 0; round < kRounds; ++round) {
    host.RunUntil([&page] { return page.IsEnabled(kIdWriteButton); }, kTimeoutMs);
    host.RunUntil([] { return false; }, kSettleMs);
    const std::size_t boxes = host.messageBoxes().size();
    const Clock::time_point start = Clock::now();
    page.Click(kIdWriteButton);
    if (!host.RunUntil([&page] { return page.IsEnabled(kIdWriteButton); }, kTimeoutMs)) return 1;
    safe.measuredMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    // Only the confirmation: a failed backup or a difference would add its own box.
    if (host.messageBoxes().size() != boxes + 1) {
      std::fprintf(stderr, "the safe write ended with \"%s\"\n", host.messageBoxes().back().text.c_str());
      return 1;
    }
  }
  state.backupBeforeWrite = false;
  state.verifyAfterWrite = false;
  std::error_code ec;
  std::filesystem::remove_all(backupDir, ec);
  session.Close();
  radio.Stop();
  return 0;
}

}  // namespace

int main() {
  std::printf("%-12s %6s %10s %10s %10s %10s %8s\n", "chain", "baud", "floor ms", "min ms", "median ms", "max ms",
              "ratio");
  for (std::uint32_t baud : {9600u, 19200u}) {
    Result read;
    Result write;
    Result safe;
    if (Run(baud, read, write, safe) != 0) return 1;
    for (auto [name, r] : {std::pair{"read 0x99..", &read}, std::pair{"write 0x22..", &write}}) {
      std::sort(r->measuredMs.begin(), r->measuredMs.end());
      const double median = r->measuredMs[r->measuredMs.size() / 2];
      std::printf("%-12s %6u %10.1f %10.1f %10.1f %10.1f %8.3f\n", name, baud, r->floorMs, r->measuredMs.front(),
                  median, r->measuredMs.back(), median / r->floorMs);
    }
    std::sort(safe.measuredMs.begin(), safe.measuredMs.end());
    const double writeMedian = write.measuredMs[write.measuredMs.size() / 2];
    std::printf("%-12s %6u %10.1f %10.1f %10.1f %10.1f %8.3f\n", "write+safety", baud, writeMedian,
                safe.measuredMs.front(), safe.measuredMs[safe.measuredMs.size() / 2], safe.measuredMs.back(),
                safe.measuredMs[safe.measuredMs.size() / 2] / writeMedian);
  }
  return 0;
}
