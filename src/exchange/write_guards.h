#pragma once
// A write's chain with its guards: the backup read ahead of it, saved before
// the first write goes out, and what it sent read back behind it.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "backup/backup_file.h"
#include "backup/radio_image.h"
#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "ui/window.h"

namespace trainradio {

inline constexpr const char* kBackupFailedText = "备份失败，未写入电台。\n";
// Status part 2 after a write whose read-back found values the radio holds otherwise.
inline constexpr const char* kVerifyDifferentStatus = "写入完成，校验不一致";
// Added to status part 2 after a write that was backed up, before the backup's file name.
inline constexpr const char* kBackedUpStatus = "，已备份: ";

// `reads` ahead of `chain`; `save` runs when the last read is answered. A
// backup that cannot be saved ends the chain there, with the reason in a
// notice; a saved one's path goes into the log as it is, and its file name
// into status part 2 behind the write's own status at the end.
Chain WithBackupReads(Chain chain, std::deque<ChainStep> reads, CommandExchange& exchange, ProgramState& state,
                      std::function<backup::Saved()> save);

// `chain` with the frames of the requests `isWrite` picks kept in `written`,
// and behind its last step the steps `readSteps` gives then, which read the
// radio into `readBack`. Every value the radio holds otherwise is named in one
// box under `caption` before the chain's own end. Status part 2 at the end is
// the write's own (not the read-back's), or kVerifyDifferentStatus when the
// radio holds anything otherwise. A chain without write steps comes back
// unchanged.
Chain WithReadBackSteps(Chain chain, CommandExchange& exchange, ui::Window& page, const char* caption,
                        const std::function<bool(std::uint8_t request)>& isWrite,
                        const std::shared_ptr<RadioImage>& written, std::shared_ptr<const RadioImage> readBack,
                        std::function<std::deque<ChainStep>()> readSteps);

}  // namespace trainradio
