// Which of the basic page's parts someone gave, and what a write would send
// for those nobody gave.

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "terminal/basic_info_page.h"

namespace trainradio {

namespace bi = basic_info;

namespace {

// Same channels-per-group count as the page's own file; it is used here to number the channels
// listed in a write prompt.
constexpr int kChannelsPerGroup = 16;

// The part a control's value belongs to; nullopt for the group, its spin and the buttons.
std::optional<TerminalPart> PartOfControl(int id) {
  // Every parameter control counts as common, including the spins and the hidden air-speed
  // drop-down.
  static constexpr int kCommonIds[] = {
      kIdVoiceOn,    kIdVoiceOff,   kIdPowerLow,    kIdPowerHigh,  kIdPowerManual,   kIdToneOnPowerOn,
      kIdToneOnPttRelease, kIdToneOnChannelSwitch, kIdParity, kIdSerialRate, kIdDataBits, kIdStopBits,
      kIdAirSpeed,   kIdPttLimit,   kIdPttLimitSpin, kIdSleepDelay, kIdSleepDelaySpin, kIdSingleFrequency};
  if (std::ranges::find(kCommonIds, id) != std::end(kCommonIds)) return TerminalPart::kCommon;
  if (id == kIdManualPower) return TerminalPart::kManualPower;
  for (const auto& row : kChannelRowIds) {
    if (id == row.send || id == row.receive) return TerminalPart::kFrequencies;
    if (id == row.digital) return TerminalPart::kFunctions;
  }
  return std::nullopt;
}

}  // namespace

// The part a user input belongs to is marked as edited. The group edit, its spin and the buttons
// have no part and change nothing.
void BasicInfoPage::OnUserInput(int id) {
  const std::optional<TerminalPart> part = PartOfControl(id);
  if (!part) return;
  // A channel edited belongs to the group shown at the time.
  const bool grouped = *part == TerminalPart::kFrequencies || *part == TerminalPart::kFunctions;
  // Editing a receive frequency while the group edit shows 3 records group 3's frequencies as
  // edited. Common and manual power take no group.
  given_.Give(*part, PartSource::kEdited, grouped ? std::optional<int>(GetInt(kIdChannelGroup)) : std::nullopt);
}

// The manual power is not recorded here; only the common part and the shown group's frequencies
// and functions are.
void BasicInfoPage::FileLoaded() {
  const int group = GetInt(kIdChannelGroup);
  given_.Give(TerminalPart::kCommon, PartSource::kFile);
  given_.Give(TerminalPart::kFrequencies, PartSource::kFile, group);
  given_.Give(TerminalPart::kFunctions, PartSource::kFile, group);
}

// --- what a write would send that nobody gave ------------------------------------

std::vector<UngivenPart> BasicInfoPage::UngivenParts(int group) const {
  // One entry per row is built from the controls as they stand; for group 2 the channels are
  // numbered 17 through 32.
  std::vector<int> channels;
  std::vector<std::string> transmit;
  std::vector<std::string> receive;
  std::vector<bool> digital;
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    channels.push_back(kChannelsPerGroup * (group - 1) + static_cast<int>(r) + 1);
    transmit.push_back(GetText(kChannelRowIds[r].send));
    receive.push_back(GetText(kChannelRowIds[r].receive));
    digital.push_back(IsChecked(kChannelRowIds[r].digital));
  }
  const std::string groupLabel = "信道组" + std::to_string(group) + " ";
  std::vector<UngivenPart> parts;
  // Parts are listed as common, frequencies, functions, manual power, and only those that given_
  // lacks for this group.
  if (!given_.IsGiven(TerminalPart::kCommon)) parts.push_back({"公共参数", CommonValue()});
  if (!given_.IsGiven(TerminalPart::kFrequencies, group)) {
    parts.push_back({groupLabel + "频率", FrequenciesValue(channels, transmit, receive)});
  }
  if (!given_.IsGiven(TerminalPart::kFunctions, group)) {
    parts.push_back({groupLabel + "数字", CheckedValue(channels, digital)});
  }
  if (!given_.IsGiven(TerminalPart::kManualPower)) parts.push_back({"人工功率", ManualPowerValue()});
  return parts;
}

std::string BasicInfoPage::CommonValue() const {
  // A drop-down with no selected text is shown as a placeholder rather than as nothing.
  const auto item = [this](int id) {
    const std::string text = ItemText(id, CurSel(id));
    return text.empty() ? std::string("空") : text;
  };
  std::string tones;
  for (const auto& [id, name] : {std::pair{kIdToneOnPowerOn, "开机"}, std::pair{kIdToneOnPttRelease, "PTT松开"},
                                 std::pair{kIdToneOnChannelSwitch, "频道切换"}}) {
    // Checked tones are joined with a separator and unchecked ones are left out.
    if (IsChecked(id)) tones += (tones.empty() ? "" : "、") + std::string(name);
  }
  std::string text = IsChecked(kIdVoiceOn) ? "语音压扩打开" : "语音压扩关闭";
  text += IsChecked(kIdPowerLow) ? "，低功率" : IsChecked(kIdPowerHigh) ? "，高功率" : "，人工功率";
  text += "，PTT 时限 " + GetText(kIdPttLimit) + " 秒，休眠时延 " + GetText(kIdSleepDelay) + " 秒";
  text += "，提示音 " + (tones.empty() ? std::string("无") : tones);
  if (IsChecked(kIdSingleFrequency)) text += "，单一信道频率";
  text += "，数传 " + item(kIdSerialRate) + "/" + item(kIdParity) + "/" + item(kIdDataBits) + "/" + item(kIdStopBits);
  return text;
}

std::string BasicInfoPage::ManualPowerValue() const {
  // The value sent is kManualPowerMax minus the position, in two hex digits, so position 0 sends
  // kManualPowerMax itself.
  const int position = std::clamp(GetPos(kIdManualPower), 0, bi::kManualPowerMax);
  char wire[8];
  std::snprintf(wire, sizeof wire, "%02X", static_cast<unsigned>(bi::kManualPowerMax - position));
  return std::to_string(position) + "（发送 " + wire + "）";
}

}  // namespace trainradio
