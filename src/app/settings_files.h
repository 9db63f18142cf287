#pragma once
// What the settings' files share: making their folders.

#include <string>

#include "core/ini_profile.h"

namespace trainradio::settings_files {

// mkdir -p with mode 0700 for every directory it creates.
ProfileResult MakeDirectories(const std::string& path);

}  // namespace trainradio::settings_files
