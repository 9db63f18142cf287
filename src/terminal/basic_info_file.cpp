#include "terminal/basic_info_file.h"

#include <climits>
#include <cstdio>

#include "core/frequency.h"
#include "terminal/basic_info_page.h"

namespace trainradio {

namespace {

enum class KeyKind {
  kNumber,       // a variable, "%d"
  kVoiceChoice,  // "0" for on, else "1"
  kPowerChoice,  // "0" to "2"; not written without a checked button
  kCheckBox,     // "1" checked, "0" unchecked
  kListIndex,    // selection index; not written without a selection
  kSendText,     // a row's transmit text, unchanged
  kReceiveText,  // a row's receive text, unchanged
};

struct BasicKey {
  std::string name;
  KeyKind kind;
  int BasicInfoVariables::*number = nullptr;  // kNumber
  int controlId = 0;                          // kCheckBox, kListIndex
  std::size_t row = 0;                        // kSendText, kReceiveText
};

std::string TwoDigits(std::size_t n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02zu", n);
  return buffer;
}

const std::vector<BasicKey>& Keys() {
  static const std::vector<BasicKey> keys = [] {
    std::vector<BasicKey> k{
        {"ChannelGroup", KeyKind::kNumber, &BasicInfoVariables::channelGroup},
        {"VoiceStatus", KeyKind::kVoiceChoice},
        {"SendPower", KeyKind::kPowerChoice},
        {"PTT Hold", KeyKind::kNumber, &BasicInfoVariables::pttLimit},
        {"Sleep Wait", KeyKind::kNumber, &BasicInfoVariables::sleepDelay},
        {"Power On", KeyKind::kCheckBox, nullptr, kIdToneOnPowerOn},
        {"PTT Off", KeyKind::kCheckBox, nullptr, kIdToneOnPttRelease},
        {"ChannelSwitch", KeyKind::kCheckBox, nullptr, kIdToneOnChannelSwitch},
        {"Checkout", KeyKind::kListIndex, nullptr, kIdParity},
        {"Speed", KeyKind::kListIndex, nullptr, kIdSerialRate},
        {"Data Bit", KeyKind::kListIndex, nullptr, kIdDataBits},
        {"Stop Bit", KeyKind::kListIndex, nullptr, kIdStopBits},
        {"Air Speed", KeyKind::kListIndex, nullptr, kIdAirSpeed},
    };
    for (std::size_t r = 0; r < kChannelRows; ++r) {
      k.push_back({"SendFrequency" + TwoDigits(r + 1), KeyKind::kSendText, nullptr, 0, r});
      k.push_back({"ReceiveFrequency" + TwoDigits(r + 1), KeyKind::kReceiveText, nullptr, 0, r});
    }
    for (std::size_t r = 0; r < kChannelRows; ++r) {
      k.push_back({"Digital" + TwoDigits(r + 1), KeyKind::kCheckBox, nullptr, kChannelRowIds[r].digital});
    }
    return k;
  }();
  return keys;
}

// The number of the text's leading decimal digits; 0 for none.
int LeadingInt(const std::string& text) {
  const std::uint64_t n = LeadingNumber(text);
  return n > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// The text a key gets, or nullopt when the key is not written.
std::optional<std::string> ValueOf(const BasicKey& key, BasicInfoPage& page) {
  const BasicInfoVariables& v = page.variables();
  switch (key.kind) {
    case KeyKind::kNumber:
      return std::to_string(v.*key.number);
    case KeyKind::kVoiceChoice:
      return v.voiceChoice == 0 ? "0" : "1";
    case KeyKind::kPowerChoice:
      if (v.powerChoice < 0 || v.powerChoice > 2) return std::nullopt;
      return std::to_string(v.powerChoice);
    case KeyKind::kCheckBox:
      return page.IsChecked(key.controlId) ? "1" : "0";
    case KeyKind::kListIndex: {
      const int sel = page.CurSel(key.controlId);
      if (sel < 0) return std::nullopt;
      return std::to_string(sel);
    }
    case KeyKind::kSendText:
      return v.sendFrequency[key.row];
    case KeyKind::kReceiveText:
      return v.receiveFrequency[key.row];
  }
  return std::nullopt;
}

void Apply(const BasicKey& key, const std::string& text, BasicInfoPage& page) {
  BasicInfoVariables& v = page.variables();
  switch (key.kind) {
    case KeyKind::kNumber:
      v.*key.number = LeadingInt(text);
      break;
    case KeyKind::kVoiceChoice:
      v.voiceChoice = LeadingInt(text);
      break;
    case KeyKind::kPowerChoice:
      v.powerChoice = LeadingInt(text);
      break;
    case KeyKind::kCheckBox:
      page.SetCheck(key.controlId, LeadingInt(text) != 0);
      break;
    case KeyKind::kListIndex:
      // An index beyond the items leaves the list without a selection.
      page.SetCurSel(key.controlId, LeadingInt(text));
      break;
    case KeyKind::kSendText:
      v.sendFrequency[key.row] = text;
      break;
    case KeyKind::kReceiveText:
      v.receiveFrequency[key.row] = text;
      break;
  }
}

}  // namespace

std::vector<std::string> BasicInfoKeyNames() {
  std::vector<std::string> names;
  for (const auto& key : Keys()) names.push_back(key.name);
  return names;
}

ProfileResult SaveBasicInfo(BasicInfoPage& page, IniProfile& file) {
  std::vector<IniProfile::KeyValue> values;
  for (const auto& key : Keys()) {
    const std::optional<std::string> value = ValueOf(key, page);
    if (value) values.emplace_back(key.name, *value);
  }
  // The keys in their order, with one replace of the file.
  return file.WriteStrings(kTerminalSection, values);
}

ProfileResult LoadBasicInfo(BasicInfoPage& page, const IniProfile& file) {
  constexpr std::size_t kBufferSize = 255;
  const IniSnapshot snapshot = file.Snapshot();
  std::vector<std::string> texts;
  texts.reserve(Keys().size());
  for (const auto& key : Keys()) {
    ProfileResult result;
    texts.push_back(snapshot.ReadString(kTerminalSection, key.name, "", kBufferSize, &result));
    if (!result.ok()) return result;
  }
  for (std::size_t i = 0; i < texts.size(); ++i) Apply(Keys()[i], texts[i], page);
  return {};
}

}  // namespace trainradio
