#pragma once
// What the writing commands do with a radio's image beside their page: run a
// chain of the image exchange to its end, read back after a write, load the
// image a backup holds and ask before it is written.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "backup/backup_file.h"
#include "backup/radio_image.h"
#include "cli/backup_steps.h"
#include "cli/cli_context.h"
#include "exchange/chain_window.h"
#include "ui/window.h"

namespace trainradio::cli {

inline constexpr const char* kBackupReadFailedText = "备份失败: 电台未读全\nnothing was written to the radio\n";

// Runs the chain `start` begins on `images` to its end, then gives the frames
// back to `page`. kExitOk when every answer came, else kExitRadio after
// `failure` (when given) on stderr.
int RunImageChain(CliContext& session, ui::Window& page, ChainWindow& images, const std::function<bool()>& start,
                  const char* failure = nullptr);

inline constexpr const char* kVerifyReadFailedText = "校验失败: 电台未读全\n";

// Unless --no-verify: runs `startRead` on `images` and names every value of
// `expected` the radio holds otherwise. The image is asked for only after the
// read, which may replace it.
template <typename Images>
int VerifyWrite(CliContext& session, ui::Window& page, Images& images, const std::function<bool()>& startRead,
                const RadioImage& expected) {
  if (session.options().noVerify) return kExitOk;
  if (const int status = RunImageChain(session, page, images, startRead, kVerifyReadFailedText); status != kExitOk) {
    return status;
  }
  return ReportDifferences(session, CompareImages(expected, images.image()), "写入", "读回", "校验通过");
}

// The frames of the backup of `kind` at `path`, checked before anything is
// sent; nullopt after the lines saying why it cannot be used. A backup without
// a check value is said so on stderr.
std::optional<std::vector<Bytes>> BackupFramesAt(CliContext& session, const std::string& path,
                                                 const backup::BackupKind& kind);

// The same for the BACKUP the command line names.
std::optional<std::vector<Bytes>> BackupFrames(CliContext& session, std::string_view command,
                                               const backup::BackupKind& kind);

// The image of that backup.
template <typename Image>
std::optional<Image> BackupImage(CliContext& session, std::string_view command, const backup::BackupKind& kind) {
  const std::optional<std::vector<Bytes>> frames = BackupFrames(session, command, kind);
  if (!frames) return std::nullopt;
  Image image;
  for (const Bytes& frame : *frames) image.Take(frame);
  return image;
}

// After a restore has written `image`: one line naming the parts it put back
// (unless --quiet).
void ReportRestored(CliContext& session, const RadioImage& image);

// The question a page asks before it writes; true when it was confirmed.
bool ConfirmWrite(ui::Window& page);

}  // namespace trainradio::cli
