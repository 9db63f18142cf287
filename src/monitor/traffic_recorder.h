#pragma once
// The monitor's recording: every log entry appended to a text file with a
// millisecond timestamp, so that nothing is lost when the display is cleared.
// Entries are gathered in memory and written in batches; the file is opened
// once and only appended to.

#include <cstdio>
#include <string>
#include <string_view>

#include "ui/host.h"

namespace trainradio {

// The recording file's lines for one log entry: each line of the entry on a
// line of its own, "YYYY-MM-DD HH:MM:SS.mmm " before it, letters upper-cased as
// the display shows them unless `upperCase` is false (a line naming a file). A
// frame's heading ("发送信息(...)") and its bytes make one line: "… 发送信息 96 04
// 80". Empty lines are left out; an entry without text gives no line.
std::string RecordedLines(const ui::LocalTime& time, std::string_view entryText, bool upperCase = true);
// A line of the recording's own ("开始记录"), timestamped, taken as it is.
std::string RecordedMarker(const ui::LocalTime& time, std::string_view text);

class TrafficRecorder {
 public:
  struct Result {
    std::string error;  // a sentence naming the file and the reason; empty when fine
    bool ok() const { return error.empty(); }
  };

  TrafficRecorder() = default;
  ~TrafficRecorder();  // writes what is pending and closes the file
  TrafficRecorder(const TrafficRecorder&) = delete;
  TrafficRecorder& operator=(const TrafficRecorder&) = delete;

  // Opens `path` for appending (creating it). A recording already going on is
  // stopped first. Only a regular file is recorded to: a device, FIFO or
  // socket is refused at once, without waiting for a reader.
  Result Start(const std::string& path);
  bool IsRecording() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

  // Adds the lines of one entry. Writes only once a batch has gathered; a
  // failed write stops the recording and is returned.
  Result Add(const ui::LocalTime& time, std::string_view entryText, bool upperCase = true);
  // Adds ready-made text (a marker line) in the same way.
  Result AddText(std::string_view text);
  bool HasPending() const { return !pending_.empty(); }

  // Writes what is pending to the file; a failure stops the recording.
  Result Flush();
  // Flushes and closes; the result of the last write.
  Result Stop();

  // Bytes gathered before Add writes them without waiting for a Flush.
  static constexpr std::size_t kBatchBytes = 64 * 1024;

 private:
  Result Fail(int err);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string pending_;
};

}  // namespace trainradio
