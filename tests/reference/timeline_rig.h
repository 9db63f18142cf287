#pragma once
// The rig of the wire timelines: windows on the headless host's virtual clock,
// the simulator's model answering every write at once through ModelLink, a
// radio session that keeps the line's pauses (50 ms after every write) as
// timers of that clock, and everything a flow makes visible kept in order:
// each write with its time, the entries of the monitor log, the status texts
// and the message boxes. Render writes them as the reference file's text.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exchange/program_state.h"
#include "exchange/receiving_window.h"
#include "records/record_store.h"
#include "support/model_link.h"
#include "support/temp_dir.h"
#include "support/test_session.h"
#include "ui/headless_host.h"
#include "ui/window.h"

namespace trainradio::testing {

class TimelineRig {
 public:
  TimelineRig();
  ~TimelineRig();

  // The runners of `window` take the frames from now on.
  void Attach(const ui::Window& window) { AttachReceivers(session, host, window); }
  // Runs messages and timers until a stretch longer than a response time-out
  // passes with nothing new: every chain started has ended, one way or the other.
  void Settle();
  // Keeps the entries of the AppendLog now in place (the monitor's, once it
  // exists) and passes them on to it.
  void KeepLogEntries();
  // The folder of this run's files ("<tmp>" in what Render writes).
  const std::string& folder() const { return dir_.path(); }

  // The reference text: writes, log entries, status texts, message boxes,
  // and what the monitor shows when it shows anything.
  std::string Render() const;

  ui::HeadlessHost host;
  ModelLink link{host};
  TestSession session{host, link, ProgramTiming()};
  ProgramState state{host, session};

 private:
  struct Entry {
    std::uint8_t protocol;
    std::string text;
  };
  std::size_t Activity() const;
  std::string Masked(const std::string& text) const;

  TempDir dir_{"trainradio-timeline"};
  std::unique_ptr<records::RecordStore> store_;
  std::vector<Entry> log_;
  std::vector<std::pair<int, std::string>> status_;
};

}  // namespace trainradio::testing
