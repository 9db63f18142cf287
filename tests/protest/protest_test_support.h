#pragma once
// A production-test page on the headless host with a fake link, and a small
// radio that answers the page's requests the way a real one would.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exchange/program_state.h"
#include "exchange/receiving_window.h"
#include "protest/protest_commands.h"
#include "protest/protest_page.h"
#include "records/record_store.h"
#include "support/fake_link.h"
#include "support/test_session.h"
#include "ui/headless_host.h"

namespace trainradio::protest::testing {

// Answers one request at a time from its own state.
class ResponderRadio {
 public:
  using SetBytes = std::array<std::uint8_t, 8>;  // bytes 6..13 of 0x91 / 0x94

  // `seed` makes the band and the sets of two radios differ.
  explicit ResponderRadio(std::uint8_t seed = 1) {
    for (std::size_t i = 0; i < band.size(); i += 3) {
      const std::uint32_t code = 0x011300 + seed * 0x100 + static_cast<std::uint32_t>(i) * 8;
      band[i] = static_cast<std::uint8_t>(code >> 16);
      band[i + 1] = static_cast<std::uint8_t>(code >> 8);
      band[i + 2] = static_cast<std::uint8_t>(code);
    }
    std::uint8_t v = seed;
    for (const std::uint8_t point : {0x11, 0x22, 0x33}) {
      for (const std::uint8_t power : {0x11, 0x22}) {
        SetBytes s{};
        for (auto& b : s) b = v += 7;
        sets[{point, power}] = s;
      }
    }
  }

  std::optional<Bytes> Answer(const Bytes& r) {
    requests.push_back(r);
    if (r.size() < 4) return std::nullopt;
    Bytes head{0x00, 0x01};
    auto reply = [&](std::uint8_t code, Bytes payload = {}) {
      payload.insert(payload.begin(), head.begin(), head.end());
      return trainradio::testing::FakeLink::Response(code, payload);
    };
    switch (r[3]) {
      case 0x10: return reply(0x11);
      case 0x9D: return reply(0x9E, Bytes(band.begin(), band.end()));
      case 0x9B:
        std::copy(r.begin() + 6, r.begin() + 30, band.begin());
        return reply(0x9C);
      case 0x93: {
        const SetBytes s = sets[{r[7], r[6]}];
        Bytes p(s.begin(), s.end());
        p.push_back(r[6]);
        p.push_back(r[7]);
        return reply(0x94, p);
      }
      case 0x91: {
        SetBytes s{};
        std::copy(r.begin() + 6, r.begin() + 14, s.begin());
        if (!keepsItsSets) sets[{r[15], r[14]}] = s;
        return reply(0x92);
      }
      case 0x95: return reply(0x96, {0x07, 0x3A, 0x02, 0xE6, 0xEC, 0x01, 0xE0, 0x00, 0x70});
      case 0x97: return reply(0x98);
      case 0x99: {
        Bytes p{machineType, static_cast<std::uint8_t>(machineCode >> 16),
                static_cast<std::uint8_t>(machineCode >> 8), static_cast<std::uint8_t>(machineCode)};
        p.insert(p.end(), version.begin(), version.end());
        return reply(0x9A, p);
      }
      case 0x9F:
        machineType = r[6];
        machineCode = (static_cast<std::uint32_t>(r[7]) << 16) | (r[8] << 8) | r[9];
        return reply(0x90);
      case 0xA0: return reply(0xA1);
      case 0xA4: return reply(0xA5);
      default: return std::nullopt;
    }
  }

  std::array<std::uint8_t, 24> band{};
  std::map<std::pair<std::uint8_t, std::uint8_t>, SetBytes> sets;  // (point, power)
  std::uint8_t machineType = 0x21;
  std::uint32_t machineCode = 810001;
  std::string version = "V2.1";
  std::vector<Bytes> requests;
  // Acknowledges a set's write but keeps the set it had, as a radio that did not take it.
  bool keepsItsSets = false;
};

class ProTestPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "protest_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    state.serialNumberFilePath = PathOf("ProTestSerial.ini");
    state.SetStatusText = [this](int part, const std::string& text) { status[part] = text; };
    state.AppendLog = [this](std::uint8_t code, const std::string& text) { logs.emplace_back(code, text); };
    state.ShowOnAir = [this](bool on) { onAirShown.push_back(on); };
    records::StoreConfig config;
    config.sqlitePath = PathOf("records.sqlite3");
    config.bench = "bench-1";
    config.operatorName = "tester";
    store = records::MakeRecordStore(config);
    state.recordStore = store.get();
  }
  void TearDown() override {
    page.reset();
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  ProTestPage& Start() {
    page = std::make_unique<ProTestPage>(state);
    page->Create(nullptr);
    page->Show(true);
    AttachReceivers(session, host, *page);
    return *page;
  }

  // Hands the answer to the page; a request it brings on that waits for the
  // line (after a switch to the test channel) goes out before this returns.
  void Deliver(std::uint8_t code, Bytes payload) {
    payload.insert(payload.begin(), {0x00, 0x01});
    link.Deliver(trainradio::testing::FakeLink::Response(code, payload));
    host.Pump();
    SettleLine();
  }
  // Moves the virtual clock until no frame waits for the line.
  void SettleLine() {
    while (session.LineQueued()) host.Advance(1);
  }

  // Lets `radio` answer every request written so far and those its answers
  // cause; returns the number of exchanges.
  int AnswerAll(ResponderRadio& radio, int limit = 100) {
    int exchanges = 0;
    while (answered_ < link.writes.size() && exchanges < limit) {
      const auto response = radio.Answer(link.writes[answered_++]);
      ++exchanges;
      if (response) {
        link.Deliver(*response);
        host.Pump();
        SettleLine();
      }
    }
    return exchanges;
  }
  void SkipWrites() { answered_ = link.writes.size(); }

  bool HasLog(const std::string& text) const {
    for (const auto& [code, line] : logs) {
      if (line == text) return true;
    }
    return false;
  }
  bool LogContains(const std::string& part) const {
    for (const auto& [code, line] : logs) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<records::JournalEntry> Journal() {
    std::vector<records::JournalEntry> entries;
    const records::StoreStatus status = store->Journal({}, entries);
    EXPECT_TRUE(status.ok()) << status.message;
    return entries;
  }
  std::vector<records::TestEntry> Tests() {
    std::vector<records::TestEntry> entries;
    const records::StoreStatus status = store->Tests({}, entries);
    EXPECT_TRUE(status.ok()) << status.message;
    return entries;
  }
  // Ends a chain that waits for an answer by letting it time out.
  void TimeOut() {
    host.Advance(kResponseTimeoutMs);
    host.ClearMessageBoxes();
    SkipWrites();
  }

  ui::HeadlessHost host;
  trainradio::testing::FakeLink link;
  trainradio::testing::TestSession session{host, link};
  ProgramState state{host, session};
  std::unique_ptr<ProTestPage> page;
  std::map<int, std::string> status;
  std::vector<std::pair<std::uint8_t, std::string>> logs;
  std::vector<bool> onAirShown;
  std::unique_ptr<records::RecordStore> store;

 private:
  std::filesystem::path dir_;
  std::size_t answered_ = 0;
};

}  // namespace trainradio::protest::testing
