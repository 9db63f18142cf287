#pragma once
// Which part of a radio each key of the terminal-settings parameter file
// shows, so that a file is compared with a radio only in what it holds.

#include <optional>
#include <string>

#include "backup/radio_image.h"

namespace trainradio {

// The part of a radio's image that `key` of the file shows, for the file's
// channel `group` and dispatch `channel`: the common parameters, the group's
// frequencies or functions, the identity, the channel's dispatch parameters.
// nullopt for a key of no part.
std::optional<ImagePart> FileKeyPart(const std::string& key, int group, int channel);

}  // namespace trainradio
