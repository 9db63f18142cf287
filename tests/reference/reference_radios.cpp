/*
 * Builds what the saved-file and command-line references start from: lists of read requests,
 * images filled from a simulated radio's answers, radios whose state is edited away from the
 * default model, and files saved from the changed radio. ImageOf sends each request as a short
 * frame to the model and feeds every answer to the image's Take. An empty request list yields a
 * default-constructed image. The file makers drive the pages on a fresh rig, while the backup
 * makers call the backup functions directly on an image. Each maker returns the path it wrote.
 */
#include "reference/reference_radios.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/gbk.h"
#include "protest/protest_backup.h"
#include "protest/protest_parameter_file.h"
#include "reference/page_holders.h"
#include "terminal/basic_info_codec.h"
#include "terminal/terminal_backup.h"
#include "terminal/user_info_codec.h"

namespace trainradio::testing {

namespace bi = basic_info;
namespace pt = protest;

namespace {

// Expects exactly one answer per request. Byte 3 of a refused answer is printed to identify it.
// The failures are test expectations, so the image is still returned with whatever was taken.
template <class Image>
Image ImageOf(sim::RadioModel& model, const std::vector<ReadRequest>& requests) {
  Image image;
  for (const ReadRequest& r : requests) {
    const std::vector<Bytes> answers = model.Handle(ShortFrame::Build(r.code, r.payload));
    EXPECT_EQ(answers.size(), 1u) << "request " << static_cast<int>(r.code) << ": " << model.LastNote();
    for (const Bytes& answer : answers) EXPECT_TRUE(image.Take(answer)) << "answer " << static_cast<int>(answer[3]);
  }
  return image;
}

// Zero-fills the whole field, then copies at most `size` GBK bytes. A shorter text is left
// zero-padded; a longer one is cut at `size`, and one of exactly `size` bytes has no trailing
// zero.
void SetGbk(std::uint8_t* field, std::size_t size, const std::string& utf8) {
  const std::string gbk = Utf8ToGbk(utf8);
  std::fill_n(field, size, 0);
  std::copy_n(gbk.begin(), std::min(gbk.size(), size), field);
}

}  // namespace

std::vector<ReadRequest> BasicParts(std::uint8_t group) {
  return {{bi::kReadVersion, bi::ReadVersionPayload()},
          {bi::kReadCommon, {}},
          {bi::kReadFrequencies, bi::ReadGroupPayload(group)},
          {bi::kReadFunctions, bi::ReadGroupPayload(group)},
          {bi::kReadManualPower, bi::ReadManualPowerPayload()}};
}

std::vector<ReadRequest> AllTerminalParts(std::uint8_t group, int channel) {
  std::vector<ReadRequest> requests = BasicParts(group);
  requests.push_back({user_info::kReadIdentity, {}});
  // The dispatch payload helper's result is dereferenced directly, so `channel` must be one it
  // gives a payload for.
  requests.push_back({user_info::kReadDispatch, *user_info::ReadDispatchPayload(channel)});
  requests.push_back({user_info::kReadKeys, user_info::ReadKeysPayload()});
  return requests;
}

std::vector<ReadRequest> IdentityParts() {
  return {{bi::kReadVersion, bi::ReadVersionPayload()}, {bi::kReadCommon, {}}, {user_info::kReadIdentity, {}}};
}

// Order is machine, band, then the three points at low power followed by the same three at high
// power: 2 × 3 = 6 set reads when `sets` is true.
std::vector<ReadRequest> ProtestParts(bool sets) {
  std::vector<ReadRequest> requests{{pt::code::kReadMachine, pt::EmptyPayload()},
                                    {pt::code::kReadBand, pt::EmptyPayload()}};
  if (!sets) return requests;
  for (const std::uint8_t power : {pt::kPowerLow, pt::kPowerHigh}) {
    for (const pt::BandPoint point : {pt::BandPoint::kLow, pt::BandPoint::kMid, pt::BandPoint::kHigh}) {
      requests.push_back({pt::code::kReadBasic, pt::ReadBasicPayload(power, point)});
    }
  }
  return requests;
}

TerminalImage TerminalImageOf(sim::RadioModel& model, const std::vector<ReadRequest>& requests) {
  return ImageOf<TerminalImage>(model, requests);
}

pt::ProtestImage ProtestImageOf(sim::RadioModel& model, const std::vector<ReadRequest>& requests) {
  return ImageOf<pt::ProtestImage>(model, requests);
}

sim::RadioModel OddTerminalRadio() {
  sim::RadioModel model;
  sim::RadioState& s = model.MutableState();
  // 7 × kChannelsPerGroup is the index of the first channel of group 8, counting groups from 1.
  constexpr std::size_t kLastGroup = 7 * sim::kChannelsPerGroup;
  s.basic.channels[kLastGroup] = {72085, 0, 0x80};
  s.basic.channels[kLastGroup + 15] = {sim::kUnprogrammedFrequency, 72084, 0x00};
  // The flags byte is indexed relative to the common block's start, so its offset is kOffsetFlags
  // − kOffsetHead.
  s.basic.common[bi::kOffsetFlags - bi::kOffsetHead] = 0xEF;
  s.basic.manualPower = 0x00;
  SetGbk(s.user.ownerName.data(), s.user.ownerName.size(), "张三丰");
  SetGbk(s.user.ownerInfo.data(), s.user.ownerInfo.size(), "第一车间，Ａ班；电话 010-1234");
  s.user.identityCode = 0xFFFFFF;
  // Index kChannelCount − 1 is the last channel's dispatch entry.
  s.user.dispatch[sim::kChannelCount - 1] = {255, 15, 1};
  s.user.keys.keys.fill(0xC0);
  return model;
}

sim::RadioModel OddProtestRadio() {
  sim::RadioModel model;
  sim::ProductionInfo& p = model.MutableState().production;
  p.band = {sim::kUnprogrammedFrequency, 0, 72085, 72084, 1, 0x7FFFFF, 72084, 72084};
  p.tuning[0].fill(0xFF);
  p.tuning[5].fill(0x00);
  p.machineCode = 9999999;
  p.machineType = 0x35;
  return model;
}

sim::RadioModel ChangedRadio() {
  sim::RadioModel model;
  sim::RadioState& s = model.MutableState();
  s.basic.channels[4] = {0x011994, 0x011AAA, 0x80};
  s.basic.manualPower = 0x10;
  SetGbk(s.user.ownerName.data(), s.user.ownerName.size(), "李四");
  s.user.dispatch[0] = {7, 9, 2};
  s.production.band[2] = 72084;
  s.production.band[3] = 72084;
  s.production.tuning[0][0] = 0x40;
  s.production.tuning[3][7] = 0x01;
  return model;
}

// The rig lives only for this call. The file is saved under `folder` rather than the rig's own
// folder, and the path is returned.
std::string ChangedTerminalFile(const std::string& folder) {
  TimelineRig rig;
  rig.link.model = ChangedRadio();
  TerminalPages pages(rig);
  pages.ReadEverything();
  const std::string path = folder + "/changed-terminal.ini";
  pages.Save(path);
  return path;
}

std::string ChangedProtestFile(const std::string& folder) {
  TimelineRig rig;
  rig.link.model = ChangedRadio();
  ProtestPageHolder holder(rig);
  holder.Press(pt::kIdReadAllButton);
  const std::string path = folder + "/changed-protest.ini";
  holder.Save(path);
  return path;
}

std::string ChangedTerminalBackup(const std::string& folder) {
  TimelineRig rig;
  // Pointing backupDirectory at folder/given makes SaveTerminalBackup write there. A failed save
  // fails the test, but its path is still returned.
  rig.state.backupDirectory = folder + "/given";
  sim::RadioModel model = ChangedRadio();
  const backup::Saved saved = SaveTerminalBackup(rig.state, TerminalImageOf(model, AllTerminalParts(1, 1)));
  EXPECT_TRUE(saved.result.ok()) << saved.result.message;
  return saved.path;
}

std::string ChangedProtestBackup(const std::string& folder) {
  TimelineRig rig;
  rig.state.backupDirectory = folder + "/given";
  sim::RadioModel model = ChangedRadio();
  const backup::Saved saved = pt::SaveProtestBackup(rig.state, ProtestImageOf(model, ProtestParts(true)));
  EXPECT_TRUE(saved.result.ok()) << saved.result.message;
  return saved.path;
}

}  // namespace trainradio::testing
