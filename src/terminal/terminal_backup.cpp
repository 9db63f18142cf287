#include "terminal/terminal_backup.h"

#include <memory>
#include <utility>

#include "core/ini_profile.h"
#include "terminal/terminal_file.h"
#include "terminal/terminal_settings_dialog.h"
#include "ui/headless_host.h"

namespace trainradio {

namespace {

// The off-screen pages talk to no radio.
class NoLink final : public Link {
 public:
  bool Open(std::uint32_t, std::uint32_t) override { return false; }
  bool IsOpen() const override { return false; }
  void Close() override {}
  std::size_t Write(const std::uint8_t*, std::size_t) override { return 0; }
  ReceivePosition LastWriteMark() const override { return 0; }
  void SetNotifyWindow(NotifyTarget) override {}
  OpenFailure LastFailure() const override { return OpenFailure::kOther; }
  std::string LastFailureText() const override { return {}; }
  std::string DevicePath(std::uint32_t) const override { return {}; }
};

}  // namespace

backup::Saved SaveTerminalBackup(ProgramState& state, const TerminalImage& image) {
  backup::Backup saved = backup::Of(kTerminalBackupKind, state.link.DevicePath(state.CurrentPort),
                                    image.VersionText().value_or(""), image);
  // What the radio held, not what the visible pages show: those hold the edits
  // about to be written.
  ui::HeadlessHost host;
  NoLink link;
  ProgramState offscreen(host, link);
  TerminalSettingsDialog pages(offscreen);
  pages.Create(nullptr);
  pages.ShowAnswers(saved.frames);
  const auto writeFile = [&pages](const std::string& file) {
    if (!pages.basicPage().Collect()) return ProfileResult{ProfileError::kIoError, "电台的值无法存入文件"};
    IniProfile profile(file);
    return SaveTerminalFile(profile, pages.basicPage(), pages.userPage());
  };
  return backup::SaveNew({state.backupDirectory, state.backupKeep}, std::move(saved), image.MachineCode(), writeFile);
}

Chain WithBackup(Chain chain, CommandExchange& exchange, ProgramState& state, const ImageReadPlan& plan) {
  auto image = std::make_shared<TerminalImage>();
  std::deque<ChainStep> reads =
      ImageReadSteps(plan, state, [image](const CheckedFrame& f) { image->Take(FrameBytes(f)); });
  return WithBackupReads(std::move(chain), std::move(reads), exchange, state,
                         [&state, image] { return SaveTerminalBackup(state, *image); });
}

Chain WithWriteGuards(Chain chain, CommandExchange& exchange, ProgramState& state, ui::Window& page,
                      const std::optional<ImageReadPlan>& changes) {
  if (state.verifyAfterWrite) chain = WithReadBack(std::move(chain), exchange, state, page);
  if (state.backupBeforeWrite && changes) chain = WithBackup(std::move(chain), exchange, state, *changes);
  return chain;
}

}  // namespace trainradio
