/*
 * A streambuf that collects characters until a newline, then writes the prefix, the line and a
 * newline to the shared target while holding the shared mutex, and afterwards passes the bare line
 * to the written callback.
 */
#include "cli/line_stream.h"

namespace trainradio::cli {

LineBuffer::LineBuffer(std::ostream& target, std::mutex& lock, std::function<std::string()> prefix,
                       std::function<void(const std::string&)> written)
    : target_(target), lock_(lock), prefix_(std::move(prefix)), written_(std::move(written)) {}

LineBuffer::~LineBuffer() {
  if (!line_.empty()) Emit();
}

LineBuffer::int_type LineBuffer::overflow(int_type c) {
  // EOF is acknowledged without adding anything to the line.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  if (ch == '\n') {
    Emit();
  } else {
    line_ += ch;
  }
  return c;
}

std::streamsize LineBuffer::xsputn(const char* s, std::streamsize n) {
  // Each character of a block goes through overflow, so newlines inside a block split it just as
  // single puts would.
  for (std::streamsize i = 0; i < n; ++i) overflow(traits_type::to_int_type(s[i]));
  return n;
}

// A flush in the middle of a line keeps it: only whole lines go out.
int LineBuffer::sync() { return 0; }

void LineBuffer::Emit() {
  // The prefix is asked for before the lock is taken.
  const std::string prefix = prefix_();
  {
    std::lock_guard guard(lock_);
    target_ << prefix << line_ << '\n';
    target_.flush();
  }
  // The callback runs after the lock is released; an empty line is still printed but is not
  // reported.
  if (!line_.empty() && written_) written_(line_);
  line_.clear();
}

}  // namespace trainradio::cli
