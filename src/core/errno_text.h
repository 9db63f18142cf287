#pragma once
// A system call's error in words a technician reads.

#include <string>

namespace trainradio {

// Not a system error: the path names a device, FIFO or socket where a file
// was to be saved whole.
inline constexpr int kNotARegularFile = 10001;

std::string ErrnoText(int err);

}  // namespace trainradio
