#pragma once
// A backup file as lines of text, edited as a person, a script or a damaged
// disk would edit it: a line removed, repeated or changed, a frame dropped
// with FrameCount made to fit, a frame's byte changed with its check byte
// made good again.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backup/backup_check.h"
#include "backup/backup_file.h"
#include "core/frame.h"

namespace trainradio::testing {

class BackupText {
 public:
  static BackupText Read(const std::string& path) {
    BackupText text;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      text.lines.push_back(line);
    }
    return text;
  }
  void Write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\r\n";
  }

  // The index of the first line "key=…"; lines.size() when there is none.
  std::size_t Find(const std::string& key) const {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(key + "=", 0) == 0) return i;
    }
    return lines.size();
  }
  std::string Value(const std::string& key) const {
    const std::size_t i = Find(key);
    return i < lines.size() ? lines[i].substr(key.size() + 1) : std::string();
  }
  void Set(const std::string& key, const std::string& value) {
    const std::size_t i = Find(key);
    if (i < lines.size()) lines[i] = key + "=" + value;
  }
  void Remove(const std::string& key) {
    const std::size_t i = Find(key);
    if (i < lines.size()) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Writes "key=value" once more, right behind the line of `key`.
  void Repeat(const std::string& key, const std::string& value) {
    const std::size_t i = Find(key);
    if (i < lines.size()) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, key + "=" + value);
  }

  std::size_t FrameCount() const { return std::stoul(Value("FrameCount")); }
  Bytes Frame(std::size_t number) const { return *backup::FromHexText(Value(backup::FrameKey(number))); }
  // The number of the first frame with command code `code`; 0 for none.
  std::size_t FrameWithCode(std::uint8_t code) const {
    for (std::size_t n = 1; n <= FrameCount(); ++n) {
      if (Frame(n)[frame::kOffsetCode] == code) return n;
    }
    return 0;
  }
  void SetFrame(std::size_t number, const Bytes& frame) { Set(backup::FrameKey(number), backup::HexText(frame)); }
  // Frame `number` with byte `at` changed and its check byte made good.
  void SetFrameByte(std::size_t number, std::size_t at, std::uint8_t value) {
    Bytes frame = Frame(number);
    frame[at] = value;
    frame.back() = ShortFrame::Check(ByteView(frame).first(frame.size() - 1));
    SetFrame(number, frame);
  }
  // Drops frame `number`; the frames behind it move up and FrameCount fits.
  void DropFrame(std::size_t number) {
    const std::size_t count = FrameCount();
    for (std::size_t n = number; n < count; ++n) Set(backup::FrameKey(n), Value(backup::FrameKey(n + 1)));
    Remove(backup::FrameKey(count));
    Set("FrameCount", std::to_string(count - 1));
  }
  // Check= made to fit the frames as they now stand.
  void RecomputeCheck() {
    std::vector<std::string> texts;
    for (std::size_t n = 1; n <= FrameCount(); ++n) texts.push_back(Value(backup::FrameKey(n)));
    Set("Check", backup::CheckValue(texts));
  }
  // As a backup written before backups had a check value and part list.
  void MakeOld() {
    Remove("Check");
    Remove("Parts");
  }

  std::vector<std::string> lines;
};

}  // namespace trainradio::testing
