#pragma once
// Writing a whole text to a file descriptor, which may take several writes.

#include <string_view>

namespace trainradio {

// Writes all of `bytes` to `fd`, going on after an interrupted write; false
// when a write fails (errno tells why) or writes nothing.
bool WriteWhole(int fd, std::string_view bytes);

}  // namespace trainradio
