/*
 * Keeps a radio's state as a map from part (answer code and index) to the last frame seen for it.
 * Which frames count, and how they are named and shown, is left to the ImageCodec. CompareImages
 * decodes both images' frames with the expected image's codec and compares field by field. The
 * text helpers turn the differences into per-line messages.
 */
#include "backup/radio_image.h"

namespace trainradio {

bool RadioImage::Take(ByteView frame) {
  // A frame that ends before its code byte cannot be classified.
  if (frame.size() <= frame::kOffsetCode) return false;
  const std::optional<std::uint8_t> answer = codec_->answerCodeOf(frame[frame::kOffsetCode]);
  if (!answer) return false;
  // A later frame for the same part replaces the earlier one.
  parts_[{*answer, codec_->indexOf(*answer, frame)}] = Bytes(frame.begin(), frame.end());
  return true;
}

std::vector<int> RadioImage::Indexes(std::uint8_t answer) const {
  std::vector<int> indexes;
  for (const auto& [part, frame] : parts_) {
    // The map is sorted by code and then index, so the indexes come out ascending.
    if (part.code == answer) indexes.push_back(part.index);
  }
  return indexes;
}

const Bytes* RadioImage::Find(const ImagePart& part) const {
  const auto it = parts_.find(part);
  return it == parts_.end() ? nullptr : &it->second;
}

std::optional<Bytes> RadioImage::WritePayload(const ImagePart& part) const {
  const Bytes* answer = Find(part);
  // Requires at least one byte after the payload offset, the check byte.
  if (!WriteCode(part) || answer == nullptr || answer->size() < frame::kOffsetPayload + 1) return std::nullopt;
  // Drops the header bytes before the payload and the trailing check byte.
  return Bytes(answer->begin() + frame::kOffsetPayload, answer->end() - 1);
}

std::vector<ValueDifference> CompareImages(const RadioImage& expected, const RadioImage& actual) {
  std::vector<ValueDifference> differences;
  for (const auto& [part, frame] : expected.parts()) {
    // Read-only parts are never written, so they are not compared.
    if (!expected.WriteCode(part)) continue;
    const std::vector<ImageField> want = expected.codec().fields(part, frame);
    const Bytes* found = actual.Find(part);
    if (found == nullptr) {
      // A part that was never read back reports every expected field with an empty actual value.
      for (const ImageField& f : want) differences.push_back({f.label, f.value, ""});
      continue;
    }
    const std::vector<ImageField> got = expected.codec().fields(part, *found);
    // Fields are paired by position, up to the shorter list.
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
      if (want[i].value != got[i].value) differences.push_back({want[i].label, want[i].value, got[i].value});
    }
  }
  return differences;
}

std::string ReadBackText(const std::vector<ValueDifference>& differences) {
  if (differences.empty()) return {};
  std::string text = "电台读回的值与写入的不同:";
  for (const ValueDifference& d : differences) text += "\n" + DifferenceLine(d, "写入", "读回");
  return text;
}

std::string DifferenceLine(const ValueDifference& d, const std::string& expectedWord, const std::string& actualWord) {
  // An empty value is shown as "-", so a missing value still reads as a value.
  return d.label + ": " + expectedWord + " " + (d.expected.empty() ? "-" : d.expected) + ", " + actualWord + " " +
         (d.actual.empty() ? "-" : d.actual);
}

}  // namespace trainradio
