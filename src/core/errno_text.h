#pragma once
// A system call's error in words a technician reads.

#include <string>

namespace trainradio {

std::string ErrnoText(int err);

}  // namespace trainradio
