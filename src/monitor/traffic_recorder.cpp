/*
 * Turns log entries into timestamped lines and appends them to a file in batches. RecordedLines
 * splits an entry into lines, joins a frame heading with the byte line after it, trims blanks and
 * can upper-case letters. TrafficRecorder gathers those lines in pending_ and writes them once
 * kBatchBytes have gathered, or on Flush and Stop. Until Start succeeds, added text is dropped. A
 * failed write closes the file and discards the pending text, so IsRecording is false afterwards.
 */
#include "monitor/traffic_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/errno_text.h"
#include "core/unique_fd.h"

namespace trainradio {

namespace {

// Each heading ends in "(", which FrameHeading drops from the word it returns.
constexpr std::string_view kFrameHeadings[] = {"发送信息(", "接收信息("};

std::string Stamp(const ui::LocalTime& t) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", t.year, t.month, t.day,
                              t.hour, t.minute, t.second, t.millisecond);
  // When formatting fails or does not fit, the stamp is empty and the lines go out without one.
  return n > 0 && static_cast<std::size_t>(n) < sizeof buffer ? std::string(buffer) : std::string();
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The heading word of a frame's first line ("发送信息"), or empty.
std::string_view FrameHeading(std::string_view line) {
  // A line counts as a heading only if it ends in ")" and starts with one of the headings:
  // "发送信息(...)" gives "发送信息".
  if (line.empty() || line.back() != ')') return {};
  for (const std::string_view heading : kFrameHeadings) {
    if (line.substr(0, heading.size()) == heading) return heading.substr(0, heading.size() - 1);
  }
  return {};
}

}  // namespace

std::string RecordedLines(const ui::LocalTime& time, std::string_view entryText, bool upperCase) {
  std::vector<std::string_view> lines;
  while (!entryText.empty()) {
    const std::size_t end = entryText.find('\n');
    std::string_view line = entryText.substr(0, end);
    // Drops the CR of a CRLF line ending.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A final newline leaves no empty last line, because the loop then stops on empty text.
    if (end == std::string_view::npos) break;
    entryText.remove_prefix(end + 1);
  }
  const std::string stamp = Stamp(time);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string text;
    if (const std::string_view heading = FrameHeading(lines[i]); !heading.empty()) {
      text = heading;
      // A heading takes the next line as its bytes: "发送信息(...)" followed by " 96 04 80 " gives
      // "发送信息 96 04 80". A heading on the last line stands alone.
      const std::string_view bytes = i + 1 < lines.size() ? TrimBlanks(lines[++i]) : std::string_view();
      if (!bytes.empty()) {
        text += ' ';
        text += bytes;
      }
    } else {
      text = TrimBlanks(lines[i]);
    }
    // Blank lines are skipped, so an entry made only of blanks gives an empty string.
    if (text.empty()) continue;
    // Only ASCII a–z are changed, so multi-byte characters pass through untouched.
    for (auto& c : text) {
      if (upperCase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    // Every line of one entry carries the same stamp.
    out += stamp;
    out += text;
    out += '\n';
  }
  return out;
}

std::string RecordedMarker(const ui::LocalTime& time, std::string_view text) {
  std::string line = Stamp(time);
  line += text;
  line += '\n';
  return line;
}

TrafficRecorder::~TrafficRecorder() { Stop(); }

TrafficRecorder::Result TrafficRecorder::Start(const std::string& path) {
  // Flushes and closes any earlier file first. A failure there is not reported by this Start.
  Stop();
  pending_.clear();
  // Non-blocking, so that a FIFO never holds the program up; anything but a
  // regular file is refused before a byte goes to it.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
  struct stat info {};
  if (fd.get() < 0) {
    // A FIFO nobody reads and a socket answer ENXIO.
    if (errno == ENXIO || errno == EOPNOTSUPP) return {path + ": " + ErrnoText(kNotARegularFile)};
    return {path + ": " + std::strerror(errno)};
  }
  // fstat runs on the descriptor that was actually opened, so a device or FIFO is refused before
  // anything is written.
  if (::fstat(fd.get(), &info) != 0) return {path + ": " + std::strerror(errno)};
  if (!S_ISREG(info.st_mode)) return {path + ": " + ErrnoText(kNotARegularFile)};
  const int flags = ::fcntl(fd.get(), F_GETFL);
  // Once the file is known to be regular, blocking mode is restored so that later writes are not
  // cut short with EAGAIN.
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return {path + ": " + std::strerror(errno)};
  std::FILE* file = ::fdopen(fd.get(), "ab");
  if (!file) return {path + ": " + std::strerror(errno)};
  // fdopen now owns the descriptor. Releasing only after that succeeds lets UniqueFd close it on
  // every early return above.
  fd.Release();
  // Batches are gathered here; the stream adds no second buffer.
  std::setvbuf(file, nullptr, _IONBF, 0);
  file_ = file;
  path_ = path;
  return {};
}

TrafficRecorder::Result TrafficRecorder::Add(const ui::LocalTime& time, std::string_view entryText,
                                             bool upperCase) {
  return AddText(RecordedLines(time, entryText, upperCase));
}

TrafficRecorder::Result TrafficRecorder::AddText(std::string_view text) {
  if (!file_) return {};
  pending_.append(text);
  // Writes only once 64 KiB have gathered; an entry that brings pending_ to 65536 bytes flushes at
  // once.
  return pending_.size() >= kBatchBytes ? Flush() : Result{};
}

TrafficRecorder::Result TrafficRecorder::Flush() {
  if (!file_ || pending_.empty()) return {};
  // Clearing errno avoids reporting an old value; EIO stands in when the stream sets none.
  errno = 0;
  const std::size_t written = std::fwrite(pending_.data(), 1, pending_.size(), file_);
  // A short write or a failed fflush stops the recording through Fail.
  if (written != pending_.size() || std::fflush(file_) != 0) return Fail(errno != 0 ? errno : EIO);
  pending_.clear();
  return {};
}

TrafficRecorder::Result TrafficRecorder::Stop() {
  if (!file_) return {};
  Result result = Flush();
  // Fail has already set file_ to null, so there is no second fclose.
  if (!file_) return result;  // the flush failed and closed it
  std::FILE* file = file_;
  file_ = nullptr;
  // A close error is reported only when the flush succeeded, so the first failure is the one
  // returned.
  if (std::fclose(file) != 0 && result.ok()) result = {path_ + ": " + std::strerror(errno)};
  return result;
}

TrafficRecorder::Result TrafficRecorder::Fail(int err) {
  // Closes the file and discards pending text; IsRecording is false afterwards.
  std::fclose(file_);
  file_ = nullptr;
  pending_.clear();
  return {path_ + ": " + std::strerror(err)};
}

}  // namespace trainradio
