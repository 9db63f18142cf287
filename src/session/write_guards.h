#pragma once
// A write's chain with its guards, without windows: the backup read ahead of
// it and saved before the first write goes out, and what it sent read back
// behind it and compared.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backup/backup_file.h"
#include "backup/radio_image.h"
#include "session/chain.h"
#include "session/chain_runner.h"

namespace trainradio {

inline constexpr const char* kBackupFailedText = "备份失败，未写入电台。\n";
// Status part 2 after a write whose read-back found values the radio holds otherwise.
inline constexpr const char* kVerifyDifferentStatus = "写入完成，校验不一致";
// Added to status part 2 after a write that was backed up, before the backup's file name.
inline constexpr const char* kBackedUpStatus = "，已备份: ";

// `reads` ahead of `chain`; `save` runs when the last read is answered. A
// backup that cannot be saved ends the chain there, refused with
// kBackupFailedText and the reason; a saved one's path goes to `saved`, and
// its file name into the done status behind the write's own.
Chain WithBackupReads(Chain chain, std::deque<ChainStep> reads, ChainRunner& runner,
                      std::function<backup::Saved()> save, std::function<void(const std::string& path)> saved);

// `chain` with the frames of the requests `isWrite` picks kept in `written`,
// and behind its last step the steps `readSteps` gives then, which read the
// radio into `readBack`. When the chain is done, `compared` gets every value
// the radio holds otherwise (none: an empty list), before the chain's own
// onEnd. The done status is the write's own (not the read-back's), or
// kVerifyDifferentStatus when the radio holds anything otherwise. A chain
// without write steps comes back unchanged.
Chain WithReadBackSteps(Chain chain, ChainRunner& runner, const std::function<bool(std::uint8_t request)>& isWrite,
                        const std::shared_ptr<RadioImage>& written, std::shared_ptr<const RadioImage> readBack,
                        std::function<std::deque<ChainStep>()> readSteps,
                        std::function<void(const std::vector<ValueDifference>& differences)> compared);

}  // namespace trainradio
