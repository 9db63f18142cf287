// Time of the production-test page's read-all and write-all chains against the
// simulated radio on a paced pseudo-terminal line, divided by the floor that
// the line and the mandated waits allow.
//
// Floor: bench/chain_floor.h. Neither chain has a pause of the page's own:
// the page sleeps only after the test-channel switch and after a spin step,
// and write all switches points from its stored sets without asking the radio.
// The chain's floor ends with the decode that brings the closing message box.
// Measured: from the click to the closing message box. Each chain starts with
// the line quiet and the reader idle, as the floor assumes. Write all writes
// back the sets and band that the read all before it left on the page, as a
// user copying a radio onto itself would. Medians are compared.
//
// "write+safety" is write all with "写前备份" and "写后校验" on, as the page
// makes it (and as a command-line write does): the backup read (machine,
// band, every set, the switch back) and its file, the write, then the
// read-back and the comparison, up to the closing box; its ratio is to write
// all's median.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "chain_floor.h"
#include "logged_radio.h"
#include "exchange/program_state.h"
#include "link/serial_link.h"
#include "protest/protest_page.h"
#include "sim/pty_endpoint.h"
#include "sim/radio_model.h"
#include "sim/radio_state.h"
#include "ui/headless_host.h"
#include "exchange/receiving_window.h"
#include "session/radio_session.h"

namespace {

using namespace trainradio;
using SteadyClock = std::chrono::steady_clock;

constexpr int kRounds = 7;
constexpr int kTimeoutMs = 20000;
// Longer than the reader's pause after a frame, so each chain starts idle.
constexpr int kSettleMs = 200;
using Exchange = bench::ChainExchange;
using bench::FloorMs;

// Notes when each message box comes up, so a chain ends at its closing box.
class BoxTimingHost : public ui::HeadlessHost {
 public:
  BoxTimingHost() : HeadlessHost(Clock::kReal) {}
  int MessageBox(ui::Window* owner, const std::string& text, const std::string& caption,
                 unsigned flags) override {
    lastBoxTime = SteadyClock::now();
    return HeadlessHost::MessageBox(owner, text, caption, flags);
  }
  SteadyClock::time_point lastBoxTime;
};

struct ChainRun {
  const char* name;
  int button;
  const char* closingBox;
  std::vector<std::uint8_t> codes;  // the requests the chain must send, in order
  double floorMs = 0;
  std::vector<Exchange> exchanges;
  std::vector<double> measuredMs;
};

std::vector<std::uint8_t> ReadAllCodes() {
  using namespace protest::code;
  std::vector<std::uint8_t> codes;
  for (int power = 0; power < 2; ++power) {
    codes.push_back(kReadBand);
    for (int point = 0; point < 3; ++point) {
      codes.push_back(kSwitchBand);
      codes.push_back(kReadBasic);
    }
  }
  return codes;
}

std::vector<std::uint8_t> WriteAllCodes() {
  using namespace protest::code;
  std::vector<std::uint8_t> codes{kWriteBand};
  codes.insert(codes.end(), protest::kSetCount, kWriteBasic);
  return codes;
}

int Run(std::uint32_t baud, std::vector<ChainRun>& chains, const std::string& numberingPath,
        std::vector<double>& safeMs) {
  bench::LoggedRadio radio(baud);
  if (!radio.Start()) return 1;

  BoxTimingHost host;
  SerialLink link;
  link.Mapping().SetOverride(1, radio.SlavePath());
  // The line's pauses on a writer thread of their own, as in the program.
  RadioSession session(host.eventLoop(), link, LineDriver::kWriterThread);
  if (!session.Open(1, baud)) {
    std::fprintf(stderr, "%s\n", link.LastFailureText().c_str());
    return 1;
  }
  ProgramState state(host, session);
  state.serialNumberFilePath = numberingPath;
  protest::ProTestPage page(state);
  page.Create(nullptr);
  page.Show(true);
  AttachReceivers(session, host, page);
  if (!host.messageBoxes().empty()) {
    std::fprintf(stderr, "page opened with \"%s\"\n", host.messageBoxes().front().text.c_str());
    return 1;
  }

  auto chainOf = [&](std::size_t from) { return radio.ChainFrom(from, [](std::uint8_t) { return 0.0; }); };

  for (int round = 0; round < kRounds; ++round) {
    for (ChainRun& chain : chains) {
      host.RunUntil([] { return false; }, kSettleMs);
      const std::size_t first = radio.RequestCount();
      host.ClearMessageBoxes();
      const SteadyClock::time_point start = SteadyClock::now();
      page.Click(chain.button);
      if (!host.RunUntil([&] { return !host.messageBoxes().empty(); }, kTimeoutMs)) {
        std::fprintf(stderr, "%s did not end at %u baud\n", chain.name, baud);
        return 1;
      }
      const std::string& box = host.messageBoxes().front().text;
      if (box != chain.closingBox) {
        std::fprintf(stderr, "%s ended with \"%s\" at %u baud\n", chain.name, box.c_str(), baud);
        return 1;
      }
      chain.measuredMs.push_back(std::chrono::duration<double, std::milli>(host.lastBoxTime - start).count());
      if (round > 0) continue;
      chain.exchanges = chainOf(first);
      std::vector<std::uint8_t> codes;
      for (const Exchange& e : chain.exchanges) codes.push_back(e.code);
      if (codes != chain.codes) {
        std::fprintf(stderr, "%s sent an unexpected chain:", chain.name);
        for (const std::uint8_t code : codes) std::fprintf(stderr, " %02X", code);
        std::fprintf(stderr, "\n");
        return 1;
      }
      chain.floorMs = FloorMs(chain.exchanges, baud);
    }
  }
  // Write all with "写前备份" and "写后校验" on.
  state.backupDirectory = numberingPath + ".backups";
  state.backupKeep = 0;
  state.backupBeforeWrite = true;
  state.verifyAfterWrite = true;
  for (int round = 0; round < kRounds; ++round) {
    host.RunUntil([] { return false; }, kSettleMs);
    host.ClearMessageBoxes();
    const SteadyClock::time_point start = SteadyClock::now();
    page.Click(protest::kIdWriteAllButton);
    if (!host.RunUntil([&] { return !host.messageBoxes().empty() && !page.busy(); }, kTimeoutMs)) return 1;
    // The closing box alone: a failed backup or a difference would say so instead.
    if (host.messageBoxes().size() != 1 || host.messageBoxes().front().text != "全部数据改写成功!") {
      std::fprintf(stderr, "the safe write all ended with \"%s\"\n", host.messageBoxes().back().text.c_str());
      return 1;
    }
    safeMs.push_back(std::chrono::duration<double, std::milli>(host.lastBoxTime - start).count());
  }
  state.backupBeforeWrite = false;
  state.verifyAfterWrite = false;
  link.Close();
  radio.Stop();
  return 0;
}

// The numbering file the page reads on opening; a fresh directory keeps the
// page from finding one and the run from touching the user's.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "protest_bench.XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

int main() {
  ScratchDir scratch;
  if (scratch.path().empty()) {
    std::fprintf(stderr, "no scratch directory\n");
    return 1;
  }
  const std::string numberingPath = (scratch.path() / "ProTestSerial.ini").string();
  std::printf("%-10s %6s %10s %10s %10s %10s %8s\n", "chain", "baud", "floor ms", "min ms", "median ms", "max ms",
              "ratio");
  std::vector<ChainRun> last;
  for (std::uint32_t baud : {9600u, 19200u}) {
    // Read all first: write all writes what it leaves on the page.
    std::vector<ChainRun> chains{
        {"read all", protest::kIdReadAllButton, "全部数据读取成功!", ReadAllCodes()},
        {"write all", protest::kIdWriteAllButton, "全部数据改写成功!", WriteAllCodes()},
    };
    std::vector<double> safe;
    if (Run(baud, chains, numberingPath, safe) != 0) return 1;
    for (ChainRun& c : chains) {
      std::sort(c.measuredMs.begin(), c.measuredMs.end());
      const double median = c.measuredMs[c.measuredMs.size() / 2];
      std::printf("%-10s %6u %10.1f %10.1f %10.1f %10.1f %8.3f\n", c.name, baud, c.floorMs, c.measuredMs.front(),
                  median, c.measuredMs.back(), median / c.floorMs);
    }
    std::sort(safe.begin(), safe.end());
    const double writeMedian = chains[1].measuredMs[chains[1].measuredMs.size() / 2];
    std::printf("%-10s %6u %10.1f %10.1f %10.1f %10.1f %8.3f\n", "write+safe", baud, writeMedian, safe.front(),
                safe[safe.size() / 2], safe.back(), safe[safe.size() / 2] / writeMedian);
    last = std::move(chains);
  }
  // The exchanges behind the floors, as code:request bytes/response bytes.
  for (const ChainRun& c : last) {
    std::printf("%s:", c.name);
    for (const Exchange& e : c.exchanges) std::printf(" %02X:%zu/%zu", e.code, e.requestSize, e.responseSize);
    std::printf("\n");
  }
  return 0;
}
