#pragma once
// One recorded flow of the wire timelines: what a technician does on a page,
// run on the rig. Its name is the test case's and the reference file's.

#include <ostream>
#include <vector>

#include "reference/timeline_rig.h"

namespace trainradio::testing {

struct TimelineFlow {
  const char* name;  // "BasicWriteGuarded": tests/data/wire_timelines/BasicWriteGuarded.txt
  const char* pins;  // what the recording holds still, in a line
  void (*run)(TimelineRig& rig);
};

inline void PrintTo(const TimelineFlow& flow, std::ostream* os) { *os << flow.name << " (" << flow.pins << ")"; }

// The terminal-settings pages, the production-test page, and the monitor.
const std::vector<TimelineFlow>& TerminalFlows();
const std::vector<TimelineFlow>& ProtestFlows();
const std::vector<TimelineFlow>& MonitorFlows();

}  // namespace trainradio::testing
