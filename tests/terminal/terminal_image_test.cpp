/*
 * These tests cover TerminalImage, which files each frame that carries radio data into a part
 * keyed by what the data is, such as a channel group's frequencies, a dispatch channel or the key
 * settings. A write request and the response for the same data land in the same part.
 * CompareImages pairs the parts of two images and reports each value that differs under the label
 * the pages use, and DifferenceLine formats one difference with both values. Frames that carry no
 * data are refused. An answer can be turned back into the write code and payload for its part,
 * except the version, which only the radio provides.
 */
#include "terminal/terminal_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame.h"
#include "core/frequency.h"
#include "terminal/basic_info_codec.h"
#include "terminal/user_info_codec.h"

namespace trainradio {
namespace {

namespace bi = basic_info;

// The payload has every row unprogrammed except the transmit frequency of row index 2, which the
// labels show as 信道3.
Bytes Frequencies(std::uint8_t group, std::uint32_t row0Transmit) {
  bi::ChannelFrequencies f;
  f.group = group;
  f.transmit.fill(bi::kUnprogrammed);
  f.receive.fill(bi::kUnprogrammed);
  f.transmit[2] = row0Transmit;
  return *bi::WriteFrequenciesPayload(f);
}

TEST(TerminalImageTest, WriteRequestsAndAnswersLandInTheSamePart) {
  TerminalImage written, read;
  const Bytes payload = Frequencies(1, FrequencyCode("4576000"));
  // Take returns true only for frames it stores as a part.
  ASSERT_TRUE(written.Take(ShortFrame::Build(bi::kWriteFrequencies, payload)));
  ASSERT_TRUE(read.Take(ShortFrame::Build(bi::kFrequenciesResponse, payload)));
  // The write request and the response for the same group produce the same part key, which lets
  // the two images be compared.
  EXPECT_EQ(written.parts().begin()->first, read.parts().begin()->first);
  EXPECT_TRUE(CompareImages(written, read).empty());
  EXPECT_EQ(written.Groups(), std::vector<int>{1});
  // A frame that carries no part of the radio is refused and changes nothing.
  EXPECT_FALSE(read.Take(ShortFrame::Build(bi::kFrequenciesWritten, Bytes{0x00, 0x01})));
  EXPECT_FALSE(read.Take(Bytes{0x96, 0x03}));
  EXPECT_EQ(read.parts().size(), 1u);
}

TEST(TerminalImageTest, DifferencesAreNamedByLabelWithBothValues) {
  TerminalImage written, read;
  written.Take(ShortFrame::Build(bi::kWriteFrequencies, Frequencies(1, FrequencyCode("4576000"))));
  // The radio rounded to a coarser raster.
  read.Take(ShortFrame::Build(bi::kFrequenciesResponse, Frequencies(1, FrequencyCode("4576000") - 1)));
  const auto differences = CompareImages(written, read);
  ASSERT_EQ(differences.size(), 1u);
  EXPECT_EQ(DifferenceLine(differences[0], "写入", "读回"), "信道3 发射频率: 写入 4576000, 读回 4575937");
}

TEST(TerminalImageTest, PartsAreKeptPerGroupAndChannel) {
  TerminalImage written, read;
  written.Take(ShortFrame::Build(bi::kWriteFrequencies, Frequencies(2, FrequencyCode("4576000"))));
  read.Take(ShortFrame::Build(bi::kFrequenciesResponse, Frequencies(1, FrequencyCode("4576000"))));
  // Group 2 was never read back: every value of it is reported missing.
  const auto differences = CompareImages(written, read);
  // Every transmit and receive value of group 2's rows is reported, with "-" for the missing read
  // value.
  ASSERT_EQ(differences.size(), 2 * bi::kChannelRows);
  // Index 4 is row 2's transmit value once each row contributes transmit and then receive. Group 2
  // continues the channel numbers after group 1, so it is named 信道19 rather than 信道3.
  EXPECT_EQ(DifferenceLine(differences[4], "写入", "读回"), "信道19 发射频率: 写入 4576000, 读回 -");

  user_info::DispatchParameters d;
  d.channel = 5;
  d.dispatchNumber = 7;
  TerminalImage dispatch;
  dispatch.Take(ShortFrame::Build(user_info::kWriteDispatch, *user_info::WriteDispatchPayload(d)));
  // Dispatch parts are keyed by channel, so a write for channel 5 lists channel 5.
  EXPECT_EQ(dispatch.DispatchChannels(), std::vector<int>{5});
}

TEST(TerminalImageTest, OnlyTheFlagBitsThePageReadsCanDiffer) {
  struct FlagCase {
    std::uint8_t bit;
    const char* label;  // nullptr: no difference
  };
  for (const FlagCase& f : {FlagCase{0x01, "语音压扩"}, FlagCase{0x20, "单频"}, FlagCase{0x80, "鉴权"},
                            FlagCase{0x10, nullptr}, FlagCase{0x40, nullptr}}) {
    SCOPED_TRACE(static_cast<int>(f.bit));
    Bytes payload = bi::WriteCommonPayload(bi::CommonParameters{});
    TerminalImage written, read;
    written.Take(ShortFrame::Build(bi::kWriteCommon, payload));
    // kOffsetFlags counts from the start of the frame, so subtracting kOffsetPayload turns it into
    // an index into the payload.
    payload[bi::kOffsetFlags - frame::kOffsetPayload] ^= f.bit;
    read.Take(ShortFrame::Build(bi::kCommonResponse, payload));
    const auto differences = CompareImages(written, read);
    if (f.label == nullptr) {
      EXPECT_TRUE(differences.empty());
    } else {
      ASSERT_EQ(differences.size(), 1u);
      EXPECT_EQ(differences[0].label, f.label);
    }
  }
}

TEST(TerminalImageTest, AnIdentityAnswerIsComparedByItsTextsAlone) {
  user_info::Identity id;
  id.code = 0x123456;
  id.ownerName = "li";
  id.ownerInfo = "bench";
  TerminalImage written;
  written.Take(ShortFrame::Build(user_info::kWriteIdentity, *user_info::WriteIdentityPayload(id)));
  // A radio may answer with anything where the write had the code.
  Bytes answer = *user_info::WriteIdentityPayload(id);
  // The first five payload bytes are zeroed, and the images must still compare equal because only
  // the texts count.
  for (std::size_t i = 0; i < 5; ++i) answer[i] = 0;
  TerminalImage read;
  read.Take(ShortFrame::Build(user_info::kIdentityResponse, answer));
  EXPECT_TRUE(CompareImages(written, read).empty());

  // Changing the first byte of the owner name makes exactly one difference, labelled 机主姓名.
  answer[user_info::kOffsetOwnerName - frame::kOffsetPayload] = 'x';
  TerminalImage changed;
  changed.Take(ShortFrame::Build(user_info::kIdentityResponse, answer));
  const auto differences = CompareImages(written, changed);
  ASSERT_EQ(differences.size(), 1u);
  EXPECT_EQ(differences[0].label, "机主姓名");
}

// Differences are named as the user page labels them.
TEST(TerminalImageTest, KeySettingsAreNamedByThePagesLabels) {
  user_info::KeySettings keys;
  keys.keyBox[0] = true;
  keys.testBox[20] = true;
  TerminalImage written;
  written.Take(ShortFrame::Build(user_info::kWriteKeys, user_info::WriteKeysPayload(keys)));
  keys.keyBox[0] = false;
  keys.testBox[20] = false;
  keys.longPressMs = 1500;
  TerminalImage read;
  read.Take(ShortFrame::Build(user_info::kKeysResponse, user_info::WriteKeysPayload(keys)));
  std::vector<std::string> labels;
  for (const auto& d : CompareImages(written, read)) labels.push_back(d.label);
  // The long-press time comes first, then keyBox[0] named 红 按键, then testBox[20] named K2键 测机.
  EXPECT_EQ(labels, (std::vector<std::string>{"长按键时限", "红 按键", "K2键 测机"}));
}

TEST(TerminalImageTest, AnAnswerGoesBackAsTheWriteOfItsPart) {
  user_info::KeySettings keys;
  keys.longPressMs = 1500;
  keys.keyBox[3] = true;
  const Bytes answer = ShortFrame::Build(user_info::kKeysResponse, user_info::WriteKeysPayload(keys));
  TerminalImage image;
  image.Take(answer);
  const ImagePart part = image.parts().begin()->first;
  EXPECT_EQ(image.WriteCode(part), user_info::kWriteKeys);
  const std::optional<Bytes> payload = image.WritePayload(part);
  ASSERT_TRUE(payload);
  EXPECT_EQ(*payload, user_info::WriteKeysPayload(keys));
  // The version is the radio's own: nothing writes it, nothing compares it.
  TerminalImage version;
  ASSERT_TRUE(version.Take(ShortFrame::Build(bi::kVersionResponse, Bytes{0x00, 0x01, 0x21, 0x0C, 0x5C, 0x31})));
  // The machine code is read from the last three payload bytes, 0x0C 0x5C 0x31.
  EXPECT_EQ(version.MachineCode(), 0x0C5C31u);
  // The version has no write payload, and comparing it with an empty image gives no difference.
  EXPECT_FALSE(version.WritePayload(version.parts().begin()->first));
  EXPECT_TRUE(CompareImages(version, TerminalImage()).empty());
}

}  // namespace
}  // namespace trainradio
