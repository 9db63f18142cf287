#pragma once
// Making the folders a program keeps its own files in.

#include <string>

#include "core/ini_profile.h"

namespace trainradio {

// Creates `path` and every folder above it that is missing, each with mode
// 0700 (less where the umask takes more away). A folder that is already there
// keeps its mode, however open: it may be shared on purpose. kNotAFile when
// something else stands at `path`; the message names the folder and the reason.
ProfileResult MakeDirectories(const std::string& path);

}  // namespace trainradio
