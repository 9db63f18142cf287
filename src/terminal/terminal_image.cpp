/*
 * Maps the radio's request and answer codes onto image parts and turns each part's answer frame
 * into labelled values. AnswerCodeOf folds a write request or a read answer onto the answer code
 * that keys a part. WriteCodeOf goes back from that answer code to the write request, and IndexOf
 * picks the group or dispatch channel a frame belongs to. These three, with PartFields and
 * TerminalPartName, make up the one codec that TerminalImageCodec gives to every TerminalImage.
 * TerminalImage's own queries then look up the stored parts by answer code and index.
 */
#include "terminal/terminal_image.h"

#include <algorithm>
#include <cstdio>

#include "core/byte_fields.h"
#include "core/frequency.h"
#include "session/version_text.h"
#include "terminal/basic_info_codec.h"
#include "terminal/user_info_codec.h"
#include "terminal/user_info_page_template.h"

namespace trainradio {

namespace {

namespace bi = basic_info;
namespace ui_ = user_info;

// A write request's code and the answer code of the read that shows its part.
struct PartCodes {
  std::uint8_t write;
  std::uint8_t answer;
};
// Each writable part pairs one write request with one read answer. The version answer has no
// write, so it is left out here and handled in AnswerCodeOf alone.
constexpr PartCodes kWritable[] = {
    {bi::kWriteCommon, bi::kCommonResponse},         {bi::kWriteFrequencies, bi::kFrequenciesResponse},
    {bi::kWriteFunctions, bi::kFunctionsResponse},   {bi::kWriteManualPower, bi::kManualPowerResponse},
    {ui_::kWriteIdentity, ui_::kIdentityResponse},   {ui_::kWriteDispatch, ui_::kDispatchResponse},
    {ui_::kWriteKeys, ui_::kKeysResponse},
};

// The answer code of a frame's part; nullopt for frames that carry none.
std::optional<std::uint8_t> AnswerCodeOf(std::uint8_t code) {
  // The version answer keys its own part, but WriteCodeOf gives nullopt for it, so that part can
  // never be written.
  if (code == bi::kVersionResponse) return code;
  for (const PartCodes& p : kWritable) {
    // A write request and its read answer map to the same answer code, so a sent write and a
    // received read land on one part: kWriteCommon and kCommonResponse both give kCommonResponse.
    if (code == p.write || code == p.answer) return p.answer;
  }
  return std::nullopt;
}

// This is the reverse of the table. It gives nullopt for the version answer and for any code not
// listed, which leaves such parts without a write.
std::optional<std::uint8_t> WriteCodeOf(std::uint8_t answer) {
  for (const PartCodes& p : kWritable) {
    if (answer == p.answer) return p.write;
  }
  return std::nullopt;
}

// Group answers carry the group byte as it is. Dispatch answers carry channel − 1, so adding one
// gives the 1-based channel: byte 0 is channel 1 and byte 255 is channel 256, matching
// ReadDispatchPayload. Every other part gets index 0, so an image holds one of each.
int IndexOf(std::uint8_t answer, ByteView frame) {
  switch (answer) {
    case bi::kFrequenciesResponse:
    case bi::kFunctionsResponse:
      return GetU8(frame, bi::kOffsetGroup);
    case ui_::kDispatchResponse:
      return GetU8(frame, ui_::kOffsetDispatchChannel) + 1;
    default:
      return 0;
  }
}

// Channels count on across groups: group 1, row 0 is 信道1, and each later group starts kChannelRows
// higher than the one before.
std::string Channel(int group, std::size_t row) {
  return "信道" + std::to_string((group - 1) * static_cast<int>(bi::kChannelRows) + static_cast<int>(row) + 1);
}

std::string OnOff(bool on) { return on ? "开" : "关"; }

// kUnprogrammed marks a channel with no frequency set. It is shown as text instead of being
// formatted as a frequency.
std::string FrequencyValue(std::uint32_t code) {
  return code == bi::kUnprogrammed ? std::string("未编程") : FrequencyText(code);
}

// The output is two uppercase hex digits, so 10 shows as "0A". The buffer holds them and the
// terminator with room to spare.
std::string HexByte(std::uint8_t b) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", b);
  return buffer;
}

// Power, serial and air settings are shown as their raw hex bytes, not as decoded names, so any
// code the radio sends shows as it came.
void CommonFields(ByteView frame, std::vector<ImageField>& out) {
  const bi::CommonParameters c = bi::DecodeCommon(frame);
  out.push_back({"发射限时", std::to_string(c.pttLimitSeconds)});
  out.push_back({"休眠等待", std::to_string(c.sleepDelaySeconds)});
  out.push_back({"语音压扩", OnOff(c.voiceCompanding)});
  out.push_back({"松PTT提示音", OnOff(c.toneOnPttRelease)});
  out.push_back({"换信道提示音", OnOff(c.toneOnChannelSwitch)});
  out.push_back({"开机提示音", OnOff(c.toneOnPowerOn)});
  out.push_back({"单频", OnOff(c.singleFrequency)});
  out.push_back({"鉴权", OnOff(c.authentication)});
  out.push_back({"发射功率", HexByte(static_cast<std::uint8_t>(c.power))});
  out.push_back({"串口速率", HexByte(c.serialRate)});
  out.push_back({"校验位", HexByte(c.parity)});
  out.push_back({"数据位", HexByte(c.dataBits)});
  out.push_back({"停止位", HexByte(c.stopBits)});
  out.push_back({"空中速率", HexByte(c.airSpeed)});
  // Flag bits 4 and 6 have no field: nothing reads them, and a radio may
  // keep them otherwise than sent without that being a fault of the write.
}

}  // namespace

// Frequencies and functions are separate parts of one group. Merging both lists, sorting them and
// dropping duplicates gives each group once: frequencies {1, 3} and functions {3} give {1, 3}.
std::vector<int> TerminalImage::Groups() const {
  std::vector<int> groups = Indexes(bi::kFrequenciesResponse);
  for (int g : Indexes(bi::kFunctionsResponse)) groups.push_back(g);
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  return groups;
}

// These are 1-based channel numbers, because IndexOf adds one to the channel byte of each dispatch
// answer.
std::vector<int> TerminalImage::DispatchChannels() const { return Indexes(ui_::kDispatchResponse); }

// The version part is looked up with index 0, the only index IndexOf gives a version answer.
std::optional<std::uint32_t> TerminalImage::MachineCode() const {
  const Bytes* frame = Find({bi::kVersionResponse, 0});
  if (frame == nullptr) return std::nullopt;
  // Type at byte 6, the code in the three bytes behind it.
  return GetU24Be(*frame, 7);
}

std::optional<std::string> TerminalImage::VersionText() const {
  const Bytes* frame = Find({bi::kVersionResponse, 0});
  if (frame == nullptr) return std::nullopt;
  // The qualified name reaches the free VersionText function, which this member's own name would
  // otherwise hide.
  return trainradio::VersionText(*frame);
}

// The version part and any unknown code fall to the default case and yield an empty list.
std::vector<ImageField> PartFields(const ImagePart& part, ByteView frame) {
  std::vector<ImageField> out;
  switch (part.code) {
    case bi::kCommonResponse:
      CommonFields(frame, out);
      break;
    case bi::kFrequenciesResponse: {
      const bi::ChannelFrequencies f = bi::DecodeFrequencies(frame);
      for (std::size_t r = 0; r < bi::kChannelRows; ++r) {
        out.push_back({Channel(part.index, r) + " 发射频率", FrequencyValue(f.transmit[r])});
        out.push_back({Channel(part.index, r) + " 接收频率", FrequencyValue(f.receive[r])});
      }
      break;
    }
    case bi::kFunctionsResponse: {
      const bi::ChannelFunctions f = bi::DecodeFunctions(frame);
      for (std::size_t r = 0; r < bi::kChannelRows; ++r) {
        out.push_back({Channel(part.index, r) + " 数字", OnOff(f.digital[r])});
      }
      break;
    }
    case bi::kManualPowerResponse:
      out.push_back({"人工功率", std::to_string(bi::DecodeManualPower(frame))});
      break;
    case ui_::kIdentityResponse: {
      // Not the identity code: what an answer holds in its place is the
      // radio's own affair, so it proves nothing about the write.
      const ui_::Identity id = ui_::DecodeIdentity(frame);
      out.push_back({"机主姓名", id.ownerName});
      out.push_back({"机主身份信息", id.ownerInfo});
      break;
    }
    case ui_::kDispatchResponse: {
      const ui_::DispatchParameters d = ui_::DecodeDispatch(frame);
      // part.index is already the 1-based channel that IndexOf derived.
      const std::string channel = "列调信道" + std::to_string(part.index);
      out.push_back({channel + " 调号", std::to_string(d.dispatchNumber)});
      out.push_back({channel + " 编号", std::to_string(d.staffNumber)});
      // The radio type is shown as its raw byte, not through RadioTypeFromCode, so a code outside
      // 1..3 shows as sent instead of as handheld.
      out.push_back({channel + " 电台类型", std::to_string(GetU8(frame, ui_::kOffsetRadioType))});
      break;
    }
    case ui_::kKeysResponse: {
      const ui_::KeySettings k = ui_::DecodeKeys(frame);
      out.push_back({"长按键时限", std::to_string(k.longPressMs)});
      out.push_back({"组合键时限", std::to_string(k.combinationMs)});
      out.push_back({"测机间隔", std::to_string(k.testIntervalMs)});
      for (std::size_t i = 0; i < ui_::kKeyCount; ++i) {
        const std::string key = kKeyNames[i];  // as the page's key-name column shows it
        out.push_back({key + " 按键", OnOff(k.keyBox[i])});
        out.push_back({key + " 测机", OnOff(k.testBox[i])});
      }
      break;
    }
    default:
      break;
  }
  return out;
}

// An unknown code still gets a name built from its hex value, so no part is left nameless.
std::string TerminalPartName(const ImagePart& part) {
  const std::string index = std::to_string(part.index);
  switch (part.code) {
    case bi::kVersionResponse:
      return "版本";
    case bi::kCommonResponse:
      return "公共参数";
    case bi::kFrequenciesResponse:
      return "信道组" + index + "频率";
    case bi::kFunctionsResponse:
      return "信道组" + index + "功能";
    case bi::kManualPowerResponse:
      return "人工功率";
    case ui_::kIdentityResponse:
      return "身份信息";
    case ui_::kDispatchResponse:
      return "列调信道" + index;
    case ui_::kKeysResponse:
      return "按键设置";
    default:
      return "应答" + HexByte(part.code);
  }
}

// The codec is a function-local static built once on the first call, and every TerminalImage
// shares it.
const ImageCodec& TerminalImageCodec() {
  static const ImageCodec codec{AnswerCodeOf, WriteCodeOf, IndexOf, PartFields, TerminalPartName};
  return codec;
}

}  // namespace trainradio
