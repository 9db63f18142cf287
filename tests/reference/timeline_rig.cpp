/*
 * Hosts the program state that pages run against, with its files, backups and record store placed
 * in the rig's own folder, and captures every log entry and status text the program reports. The
 * link and host record wire writes and message boxes. Settle advances virtual time in stretches
 * until one passes with no new activity. Render turns writes, log, status, boxes and the monitor
 * text into the timeline text, with the rig's folder and backup stamps masked.
 */
#include "reference/timeline_rig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "exchange/command_exchange.h"
#include "support/reference_file.h"

namespace trainradio::testing {

namespace {

// Longer than a response time-out: a chain still waiting for an answer ends
// within one such stretch.
constexpr int kQuietMs = kResponseTimeoutMs + 500;
// Caps Settle at 40 stretches, which is 40 × kQuietMs of virtual time, before it reports a flow
// that never rests.
constexpr int kMostStretches = 40;

}  // namespace

// Every path the program writes is placed under the rig's folder. The store is owned by store_,
// and state keeps only a raw pointer to it.
TimelineRig::TimelineRig() {
  state.backupDirectory = dir_.path() + "/backups";
  state.serialNumberFilePath = dir_.path() + "/ProTestSerial.ini";
  state.userProfilePath = dir_.path() + "/profile.ini";
  records::StoreConfig config;
  config.sqlitePath = dir_.path() + "/records.sqlite3";
  config.bench = "bench-1";
  config.operatorName = "tester";
  store_ = records::MakeRecordStore(config);
  state.recordStore = store_.get();
  state.AppendLog = [this](std::uint8_t protocol, const std::string& text) { log_.push_back({protocol, text}); };
  state.SetStatusText = [this](int part, const std::string& text) { status_.emplace_back(part, text); };
  // Returns the latest text set for `part` by scanning from the back, or an empty string if that
  // part was never set.
  state.GetStatusText = [this](int part) {
    for (auto it = status_.rbegin(); it != status_.rend(); ++it) {
      if (it->first == part) return it->second;
    }
    return std::string();
  };
}

// Clears the state's pointer before the members, store_ among them, are destroyed.
TimelineRig::~TimelineRig() { state.recordStore = nullptr; }

void TimelineRig::KeepLogEntries() {
  // Captures the current handler by value and calls it after recording the entry, so whatever it
  // did still happens.
  state.AppendLog = [this, passOn = state.AppendLog](std::uint8_t protocol, const std::string& text) {
    log_.push_back({protocol, text});
    passOn(protocol, text);
  };
}

// Every count only grows, so an unchanged total after a stretch means nothing happened in it.
std::size_t TimelineRig::Activity() const {
  return link.writes.size() + log_.size() + status_.size() + host.messageBoxes().size();
}

// If the last answer arrives in the first stretch, that stretch shows growth and the second shows
// none, so Settle returns after two stretches.
void TimelineRig::Settle() {
  for (int stretch = 0; stretch < kMostStretches; ++stretch) {
    const std::size_t before = Activity();
    host.Advance(kQuietMs);
    if (Activity() == before) return;
  }
  ADD_FAILURE() << "the flow did not come to rest";
}

// A backup's name holds the real time it was taken; the folder is this run's.
std::string TimelineRig::Masked(const std::string& text) const {
  // The folder is replaced by <tmp> first. Then a dash, eight digits, dash, six digits and dash in
  // a backup name becomes -<stamp>-.
  static const std::regex kBackupStamp("-[0-9]{8}-[0-9]{6}-");
  return std::regex_replace(Replaced(text, dir_.path(), "<tmp>"), kBackupStamp, "-<stamp>-");
}

std::string TimelineRig::Render() const {
  const std::string& monitorText = state.MonitorLogText;
  std::ostringstream out;
  out << "# wire: virtual ms of the write, bytes\n";
  for (std::size_t i = 0; i < link.writes.size(); ++i) {
    out << link.writeTimes[i] << ' ' << HexLine(link.writes[i]) << '\n';
  }
  out << "# log: protocol, entry\n";
  for (const Entry& e : log_) {
    char protocol[4];
    // The protocol byte is printed as two lowercase hex digits.
    std::snprintf(protocol, sizeof protocol, "%02x", e.protocol);
    out << protocol << ' ' << EscapedLine(Masked(e.text)) << '\n';
  }
  out << "# status: part, text\n";
  for (const auto& [part, text] : status_) out << part << ' ' << EscapedLine(Masked(text)) << '\n';
  out << "# boxes: caption | text | flags | answer\n";
  for (const ui::ShownMessageBox& box : host.messageBoxes()) {
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%02x", box.flags);
    out << EscapedLine(box.caption) << " | " << EscapedLine(Masked(box.text)) << " | " << flags << " | "
        << box.answer << '\n';
  }
  if (!monitorText.empty()) {
    out << "# monitor: the log as shown, line by line\n";
    for (const std::string& line : SplitLines(Masked(monitorText))) {
      // Strips a trailing carriage return from each monitor line, so CRLF and LF text render the
      // same.
      out << EscapedLine(!line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line) << '\n';
    }
  }
  return out.str();
}

}  // namespace trainradio::testing
