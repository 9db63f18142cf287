// Wire timelines: every page flow on the virtual clock against the simulated
// radio, recorded as each write with its time, then the monitor log entries,
// the status texts and the message boxes, compared with the references under
// tests/data/wire_timelines (see tests/data/README.md to re-record).

#include <gtest/gtest.h>

#include <string>

#include "reference/timeline_flow.h"
#include "support/reference_file.h"

namespace trainradio::testing {
namespace {

class WireTimelineReference : public ::testing::TestWithParam<TimelineFlow> {};

TEST_P(WireTimelineReference, MatchesTheRecording) {
  const TimelineFlow& flow = GetParam();
  TimelineRig rig;
  flow.run(rig);
  ExpectMatchesReference(std::string("wire_timelines/") + flow.name + ".txt", rig.Render());
}

INSTANTIATE_TEST_SUITE_P(TerminalPages, WireTimelineReference, ::testing::ValuesIn(TerminalFlows()),
                         CaseName<TimelineFlow>);
INSTANTIATE_TEST_SUITE_P(ProductionTest, WireTimelineReference, ::testing::ValuesIn(ProtestFlows()),
                         CaseName<TimelineFlow>);
INSTANTIATE_TEST_SUITE_P(Monitor, WireTimelineReference, ::testing::ValuesIn(MonitorFlows()), CaseName<TimelineFlow>);

}  // namespace
}  // namespace trainradio::testing
