#pragma once
// What the writing commands do with a radio's image beside their page: run a
// chain of the image exchange to its end, read back after a write, load the
// image a backup holds and ask before it is written.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "backup/radio_image.h"
#include "cli/cli_session.h"
#include "exchange/chain_window.h"
#include "ui/window.h"

namespace trainradio::cli {

inline constexpr const char* kBackupReadFailedText = "备份失败: 电台未读全\nnothing was written to the radio\n";

// Runs the chain `start` begins on `images` to its end, then gives the frames
// back to `page`. kExitOk when every answer came, else kExitRadio after
// `failure` (when given) on stderr.
int RunImageChain(CliSession& session, ui::Window& page, ChainWindow& images, const std::function<bool()>& start,
                  const char* failure = nullptr);

// Unless --no-verify: runs `startRead`, which reads into `readBack`, and names
// every value of `expected` the radio holds otherwise.
int VerifyWrite(CliSession& session, ui::Window& page, ChainWindow& images, const std::function<bool()>& startRead,
                const RadioImage& expected, const RadioImage& readBack);

// The frames of the backup of `kind` the command line names; nullopt after a
// line saying why there are none.
std::optional<std::vector<Bytes>> BackupFrames(CliSession& session, std::string_view command, const char* kind);

// The image of that backup.
template <typename Image>
std::optional<Image> BackupImage(CliSession& session, std::string_view command, const char* kind) {
  const std::optional<std::vector<Bytes>> frames = BackupFrames(session, command, kind);
  if (!frames) return std::nullopt;
  Image image;
  for (const Bytes& frame : *frames) image.Take(frame);
  return image;
}

// The question a page asks before it writes; true when it was confirmed.
bool ConfirmWrite(ui::Window& page);

}  // namespace trainradio::cli
