#pragma once
// The production-test page's writes with the radio's calibration read and
// kept before them, and what they sent read back after them.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "backup/backup_file.h"
#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "exchange/write_guards.h"
#include "protest/protest_image.h"
#include "ui/window.h"

namespace trainradio::protest {

inline constexpr const char* kProtestBackupKind = "protest";

// What a production-test backup holds: the band and each of the six sets A1
// to C2 once (every set with a power level and band point of its own), and
// the machine answer that names the radio.
const backup::BackupKind& ProtestBackupKind();
inline constexpr const char* kProtestVerifyCaption = "写后校验";
// Asked before a parameter write without a band point when backups are on:
// such a write goes to the point the radio is at, and the backup's switches
// could not bring it back there.
inline constexpr const char* kNoPointWriteQuestion =
    "本次写入电台当前所在频点的参数，该频点未知（页面尚未切换频点）。\n"
    "写前备份要切换频点读取各组参数，之后切不回原处，因此本次无法备份。\n"
    "是否不备份，直接写入?（要备份请先切换频点）";
inline constexpr const char* kNoPointWriteCaption = "提问";

// One stored parameter set: its power level and band point.
struct SetRef {
  std::uint8_t power = 0;
  BandPoint point = BandPoint::kNone;
};
std::vector<SetRef> AllSets();

// The step that reads the machine answer (which radio is on the line) into `image`.
ChainStep ProtestMachineStep(const std::shared_ptr<ProtestImage>& image);

// Steps that read into `image`: the machine answer when asked, the band, then
// each set after a switch to its point (the radio gives the set of the point
// it is at); a set without a point is read where the radio is.
std::deque<ChainStep> ProtestReadSteps(const std::shared_ptr<ProtestImage>& image, bool machine,
                                       const std::vector<SetRef>& sets);

// Saves `image` as a production-test backup: the parameter file of its band
// and sets, plus the answers.
backup::Saved SaveProtestBackup(ProgramState& state, const ProtestImage& image);

// The chain with the machine answer, the band and every set read ahead of it
// and saved as a backup; `back` (the page's switch to the point it shows)
// follows the reads, so that the radio is where the page has it when the
// write begins. A backup that cannot be saved ends the chain before anything
// is written, with the reason in a notice.
Chain WithProtestBackup(Chain chain, CommandExchange& exchange, ProgramState& state,
                        std::optional<ChainStep> back);

// The chain with what its write steps send read back behind it, `back`
// after the reads; `page` shows every value the radio holds otherwise in one
// box before the chain's own end. A chain without write steps comes back
// unchanged.
Chain WithProtestReadBack(Chain chain, CommandExchange& exchange, ui::Window& page, std::optional<ChainStep> back);

}  // namespace trainradio::protest
