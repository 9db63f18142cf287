// The terminal-settings pages' flows, in the container that routes their
// frames. A write reads its part first, as a technician does, and changes a
// value or two before it writes.

#include <gtest/gtest.h>

#include "reference/page_holders.h"
#include "reference/timeline_flow.h"

namespace trainradio::testing {

namespace {

// Must run before the pages are built, since they share rig.state. The write then backs up first
// and reads back after.
void GuardsOn(TimelineRig& rig) {
  rig.state.backupBeforeWrite = true;
  rig.state.verifyAfterWrite = true;
}

void BasicRead(TimelineRig& rig) {
  TerminalPages pages(rig);
  pages.Press(pages.basic(), kIdReadButton);
}

// Reads first so the page holds the radio's values. Then it changes row 0's send and receive and
// slides manual power to 20, so the write carries those edits and leaves the rest as read.
void BasicWrite(TimelineRig& rig) {
  TerminalPages pages(rig);
  pages.Press(pages.basic(), kIdReadButton);
  EXPECT_TRUE(pages.basic().Type(kChannelRowIds[0].send, "4575000"));
  EXPECT_TRUE(pages.basic().Type(kChannelRowIds[0].receive, "4585000"));
  EXPECT_TRUE(pages.basic().Slide(kIdManualPower, 20));
  pages.Press(pages.basic(), kIdWriteButton);
}

// The same flow as BasicWrite with both guards on, so the recording adds the backup reads, the
// file and the read-back around the write.
void BasicWriteGuarded(TimelineRig& rig) {
  GuardsOn(rig);
  BasicWrite(rig);
}

void UserRead(TimelineRig& rig) {
  TerminalPages pages(rig);
  pages.Press(pages.user(), kIdUserReadButton);
}

// Owner name and info are typed as Chinese texts, so the write carries GBK-encoded owner fields.
void UserWrite(TimelineRig& rig) {
  TerminalPages pages(rig);
  pages.Press(pages.user(), kIdUserReadButton);
  EXPECT_TRUE(pages.user().Type(kIdOwnerNameEdit, "张三"));
  EXPECT_TRUE(pages.user().Type(kIdOwnerInfoEdit, "调度员"));
  pages.Press(pages.user(), kIdUserWriteButton);
}

void UserWriteGuarded(TimelineRig& rig) {
  GuardsOn(rig);
  UserWrite(rig);
}

void DispatchRead(TimelineRig& rig) {
  TerminalPages pages(rig);
  // The channel is typed before the read because the dispatch read and write act on the channel in
  // that edit, here 3.
  EXPECT_TRUE(pages.user().Type(kIdChannelEdit, "3"));
  pages.Press(pages.user(), kIdReadDispatchButton);
}

void DispatchWrite(TimelineRig& rig) {
  TerminalPages pages(rig);
  EXPECT_TRUE(pages.user().Type(kIdChannelEdit, "3"));
  pages.Press(pages.user(), kIdReadDispatchButton);
  // The dispatch and staff numbers are changed between the read and the write, so the write
  // carries those two new values.
  EXPECT_TRUE(pages.user().Type(kIdDispatchNumberEdit, "7"));
  EXPECT_TRUE(pages.user().Type(kIdStaffNumberEdit, "9"));
  pages.Press(pages.user(), kIdWriteDispatchButton);
}

void KeysRead(TimelineRig& rig) {
  TerminalPages pages(rig);
  pages.Press(pages.user(), kIdReadKeysButton);
}

void KeysWrite(TimelineRig& rig) {
  TerminalPages pages(rig);
  pages.Press(pages.user(), kIdReadKeysButton);
  // Sets the long-press time to 1500 and toggles the first key box between the read and the write.
  EXPECT_TRUE(pages.user().Type(kIdLongPressEdit, "1500"));
  EXPECT_TRUE(pages.user().Click(kIdFirstKeyBox));
  pages.Press(pages.user(), kIdWriteKeysButton);
}

}  // namespace

// Built once on first call and shared by reference with every caller.
const std::vector<TimelineFlow>& TerminalFlows() {
  static const std::vector<TimelineFlow> flows{
      {"BasicRead", "version, common, frequencies after 100 ms, functions, manual power", BasicRead},
      {"BasicWrite", "read, then the write chain with the common block's bit 7 carried over", BasicWrite},
      {"BasicWriteGuarded", "read, backup reads and file, write, read-back", BasicWriteGuarded},
      {"UserRead", "version, common, identity", UserRead},
      {"UserWrite", "read, then common and identity written with GBK owner texts", UserWrite},
      {"UserWriteGuarded", "read, backup of common and identity, write, read-back", UserWriteGuarded},
      {"DispatchRead", "dispatch parameters of channel 3", DispatchRead},
      {"DispatchWrite", "read, then dispatch parameters of channel 3 written", DispatchWrite},
      {"KeysRead", "key settings read", KeysRead},
      {"KeysWrite", "read, then key settings written", KeysWrite},
  };
  return flows;
}

}  // namespace trainradio::testing
