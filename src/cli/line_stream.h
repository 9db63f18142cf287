#pragma once
// Output of one radio among several: whole lines only, each behind the
// radio's name, so that the lines of radios working at once never mix within
// a line.

#include <functional>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace trainradio::cli {

class LineBuffer final : public std::streambuf {
 public:
  // `prefix` is asked for each line as it is written (the name may grow once
  // the radio has said who it is); `lock` guards `target` among all buffers;
  // `written` hears every non-empty line without its prefix, on the writer's thread.
  LineBuffer(std::ostream& target, std::mutex& lock, std::function<std::string()> prefix,
             std::function<void(const std::string&)> written = {});
  ~LineBuffer() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void Emit();

  std::ostream& target_;
  std::mutex& lock_;
  std::function<std::string()> prefix_;
  std::function<void(const std::string&)> written_;
  std::string line_;
};

class LineStream final : public std::ostream {
 public:
  LineStream(std::ostream& target, std::mutex& lock, std::function<std::string()> prefix,
             std::function<void(const std::string&)> written = {})
      : std::ostream(nullptr), buffer_(target, lock, std::move(prefix), std::move(written)) {
    rdbuf(&buffer_);
  }
  // A line left without its end is written whole when the stream ends.
  ~LineStream() override = default;

 private:
  LineBuffer buffer_;
};

}  // namespace trainradio::cli
