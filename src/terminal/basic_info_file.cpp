/*
 * Maps the basic page's state to and from the named keys of a parameter file. Keys() builds, once,
 * a fixed table of 61 entries: eight single settings, five list selections, a transmit and a
 * receive text per channel row, then a digital box per row. Each entry's KeyKind decides which of
 * the page's variables or controls it reads and writes. ValueOf and Apply handle the two
 * directions, and the public functions all walk the same table, so names, rules, saved values and
 * loading share one order.
 */
#include "terminal/basic_info_file.h"

#include <climits>
#include <cstdio>

#include "core/frequency.h"
#include "terminal/basic_info_layout.h"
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

// Which of number, controlId or row is used depends on kind; the others keep their defaults.
struct BasicKey {
  std::string name;
  KeyKind kind;
  KeyRule rule;
  int BasicInfoVariables::*number = nullptr;  // kNumber
  int controlId = 0;                          // kCheckBox, kListIndex
  std::size_t row = 0;                        // kSendText, kReceiveText
};

// A list key holds an item index.
KeyRule ListRule(int controlId) {
  const basic_info::CodeTable* table = basic_info::FindCodeTable(controlId);
  // A list key may hold any index of its items, for example 0 to 9 for the ten serial rates; a
  // control without a table allows only 0.
  return KeyRule::Number(0, table == nullptr ? 0 : table->count - 1);
}

std::string TwoDigits(std::size_t n) {
  char buffer[8];
  // Rows are numbered from one in the file, so row 0 gives "01" and row 15 gives "16".
  std::snprintf(buffer, sizeof buffer, "%02zu", n);
  return buffer;
}

const std::vector<BasicKey>& Keys() {
  // Built on first use and kept for the program's life, so every caller sees the same entries in
  // the same order.
  static const std::vector<BasicKey> keys = [] {
    const KeyRule byte = KeyRule::Number(0, 255);
    std::vector<BasicKey> k{
        {"ChannelGroup", KeyKind::kNumber, KeyRule::Number(1, 8), &BasicInfoVariables::channelGroup},
        {"VoiceStatus", KeyKind::kVoiceChoice, KeyRule::Flag()},
        {"SendPower", KeyKind::kPowerChoice, KeyRule::Number(0, 2)},
        {"PTT Hold", KeyKind::kNumber, byte, &BasicInfoVariables::pttLimit},
        {"Sleep Wait", KeyKind::kNumber, byte, &BasicInfoVariables::sleepDelay},
        {"Power On", KeyKind::kCheckBox, KeyRule::Flag(), nullptr, kIdToneOnPowerOn},
        {"PTT Off", KeyKind::kCheckBox, KeyRule::Flag(), nullptr, kIdToneOnPttRelease},
        {"ChannelSwitch", KeyKind::kCheckBox, KeyRule::Flag(), nullptr, kIdToneOnChannelSwitch},
    };
    // This is the file's order, which differs from the order of kCodeTables.
    for (const auto& [name, id] : {std::pair{"Checkout", kIdParity}, std::pair{"Speed", kIdSerialRate},
                                   std::pair{"Data Bit", kIdDataBits}, std::pair{"Stop Bit", kIdStopBits},
                                   std::pair{"Air Speed", kIdAirSpeed}}) {
      k.push_back({name, KeyKind::kListIndex, ListRule(id), nullptr, id});
    }
    for (std::size_t r = 0; r < kChannelRows; ++r) {
      k.push_back({"SendFrequency" + TwoDigits(r + 1), KeyKind::kSendText, KeyRule::Frequency(), nullptr, 0, r});
      k.push_back(
          {"ReceiveFrequency" + TwoDigits(r + 1), KeyKind::kReceiveText, KeyRule::Frequency(), nullptr, 0, r});
    }
    for (std::size_t r = 0; r < kChannelRows; ++r) {
      k.push_back({"Digital" + TwoDigits(r + 1), KeyKind::kCheckBox, KeyRule::Flag(), nullptr,
                   kChannelRowIds[r].digital});
    }
    return k;
  }();
  return keys;
}

// The number of the text's leading decimal digits; 0 for none.
int LeadingInt(const std::string& text) {
  const std::uint64_t n = LeadingNumber(text);
  // Larger numbers are held at INT_MAX rather than wrapping, so "99999999999" reads as 2147483647.
  return n > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// The text a key gets, or nullopt when the key is not written.
std::optional<std::string> ValueOf(const BasicKey& key, const BasicInfoPage& page) {
  const BasicInfoVariables& v = page.variables();
  switch (key.kind) {
    case KeyKind::kNumber:
      return std::to_string(v.*key.number);
    case KeyKind::kVoiceChoice:
      // Any value other than 0 is written as "1", so a loaded "5" is saved back as "1".
      return v.voiceChoice == 0 ? "0" : "1";
    case KeyKind::kPowerChoice:
      // A value outside 0 to 2 stands for no checked power button, so the key is left out and the
      // file keeps what it held.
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
    // A missing key's empty text gives 0, so it zeroes numbers, unchecks boxes and passes index 0
    // to lists; below, it empties frequency texts.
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

std::vector<FileKey> BasicInfoFileKeys() {
  std::vector<FileKey> keys;
  for (const auto& key : Keys()) keys.push_back({key.name, key.rule});
  return keys;
}

std::vector<std::string> BasicInfoKeyNames() {
  std::vector<std::string> names;
  for (const auto& key : Keys()) names.push_back(key.name);
  return names;
}

std::vector<IniProfile::KeyValue> BasicInfoKeyValues(const BasicInfoPage& page) {
  std::vector<IniProfile::KeyValue> values;
  for (const auto& key : Keys()) {
    if (std::optional<std::string> value = ValueOf(key, page)) values.emplace_back(key.name, std::move(*value));
  }
  return values;
}

void LoadBasicInfo(BasicInfoPage& page, const KeyText& text) {
  // Every key is applied in table order, whether the file has it or not.
  for (const auto& key : Keys()) Apply(key, text(key.name), page);
}

}  // namespace trainradio
