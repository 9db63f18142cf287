/*
 * Ties terminal writes to backups. It describes the terminal backup kind together with a check of
 * the parts a backup holds. It saves a read image as a backup whose parameter file comes from
 * off-screen pages. It also wraps a write chain with a read-back and a backup read. The backup
 * reads fill one shared image, which the save callback handed to WithBackupReads writes out.
 */
#include "terminal/terminal_backup.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "core/ini_profile.h"
#include "terminal/basic_info_codec.h"
#include "terminal/terminal_file.h"
#include "terminal/terminal_settings_dialog.h"
#include "ui/headless_host.h"

namespace trainradio {

namespace {

// The off-screen pages talk to no radio.
class NoLink final : public Link {
 public:
  // Every call fails or does nothing, so pages built on this link send nothing anywhere.
  bool Open(std::uint32_t, std::uint32_t) override { return false; }
  bool IsOpen() const override { return false; }
  void Close() override {}
  std::size_t Write(const std::uint8_t*, std::size_t) override { return 0; }
  ReceivePosition MarkBeforeWrite() override { return 0; }
  void SetFrameSink(FrameSink) override {}
  void SetLostCallback(LostCallback) override {}
  OpenFailure LastFailure() const override { return OpenFailure::kOther; }
  std::string LastFailureText() const override { return {}; }
  std::string DevicePath(std::uint32_t) const override { return {}; }
};

namespace bi = basic_info;

// Collects every problem rather than stopping at the first: bad group indexes, no writable part,
// and a group holding only one of its two parts.
std::vector<std::string> TerminalPartProblems(const std::vector<backup::FramePart>& parts) {
  std::vector<std::string> problems;
  std::set<ImagePart> held;
  for (const backup::FramePart& p : parts) {
    held.insert(p.part);
    const bool grouped = p.part.code == bi::kFrequenciesResponse || p.part.code == bi::kFunctionsResponse;
    // Only frequencies and functions carry a group index. For example, a functions part at index 9
    // gives a line naming its frame and group 9.
    if (grouped && (p.part.index < bi::kGroupFirst || p.part.index > bi::kGroupLast)) {
      problems.push_back(backup::FrameKey(p.number) + " 的信道组号 " + std::to_string(p.part.index) + " 无效（应为 1-8）");
    }
  }
  // A part counts as writable when the codec has a write code for its response code.
  const auto writable = [](const ImagePart& part) { return TerminalImageCodec().writeCodeOf(part.code).has_value(); };
  if (std::none_of(held.begin(), held.end(), writable)) problems.push_back("备份中没有可写回电台的部分");
  // Every read of a group asks for both, one after the other.
  for (const auto& [has, lacks] : {std::pair{bi::kFrequenciesResponse, bi::kFunctionsResponse},
                                   std::pair{bi::kFunctionsResponse, bi::kFrequenciesResponse}}) {
    for (const ImagePart& part : held) {
      // Both directions are checked: frequencies of group 2 without functions of group 2 is a
      // problem, and so is the reverse.
      if (part.code == has && held.count({lacks, part.index}) == 0) {
        problems.push_back("有 " + TerminalPartName(part) + " 而缺少 " + TerminalPartName({lacks, part.index}));
      }
    }
  }
  return problems;
}

}  // namespace

const backup::BackupKind& TerminalBackupKind() {
  static const backup::BackupKind kind{kTerminalBackupKind, "终端参数", &TerminalImageCodec(), TerminalPartProblems};
  return kind;
}

backup::Saved SaveTerminalBackup(ProgramState& state, const TerminalImage& image) {
  backup::Backup saved = backup::Of(kTerminalBackupKind, state.link.DevicePath(state.CurrentPort),
                                    image.VersionText().value_or(""), image);
  // What the radio held, not what the visible pages show: those hold the edits
  // about to be written.
  ui::HeadlessHost host;
  NoLink link;
  // A headless host, a link that sends nothing and a state of their own build full pages without
  // touching the visible ones.
  RadioSession session(host.eventLoop(), link, LineDriver::kLoopTimers);
  ProgramState offscreen(host, session);
  TerminalSettingsDialog pages(offscreen);
  pages.Create(nullptr);
  // The saved answers fill the off-screen pages, so the file values pass through the same page
  // code as a normal save.
  pages.ShowAnswers(saved.frames);
  const auto fileSection = [&pages]() -> backup::FileSection {
    // If the basic page cannot collect, the file section becomes an I/O error instead of values.
    if (!pages.basicPage().Collect()) return {{ProfileError::kIoError, "电台的值无法存入文件"}, {}, {}};
    return {{}, kTerminalSection, TerminalFileValues(pages.basicPage(), pages.userPage())};
  };
  return backup::SaveNew({state.backupDirectory, state.backupKeep}, std::move(saved), image.MachineCode(),
                         fileSection);
}

Chain WithBackup(Chain chain, CommandExchange& exchange, ProgramState& state, const ImageReadPlan& plan) {
  // The image is shared so the read callback and the later save see the same object; each answered
  // frame adds its bytes.
  auto image = std::make_shared<TerminalImage>();
  std::deque<ChainStep> reads =
      ImageReadSteps(plan, state, [image](const CheckedFrame& f) { image->Take(FrameBytes(f)); });
  return WithBackupReads(std::move(chain), std::move(reads), exchange, state,
                         [&state, image] { return SaveTerminalBackup(state, *image); });
}

Chain WithWriteGuards(Chain chain, CommandExchange& exchange, ProgramState& state, ui::Window& page,
                      const std::optional<ImageReadPlan>& changes) {
  if (state.verifyAfterWrite) chain = WithReadBack(std::move(chain), exchange, state, page);
  // The backup wraps the read-back chain, so its reads and save come ahead of everything else.
  if (state.backupBeforeWrite && changes) chain = WithBackup(std::move(chain), exchange, state, *changes);
  return chain;
}

}  // namespace trainradio
