#pragma once
// A write's chain with the backup taken ahead of it: the reads go first, the
// backup is saved once the last of them is answered, and only then does the
// first write go out.

#include <deque>
#include <functional>

#include "backup/backup_file.h"
#include "exchange/command_exchange.h"
#include "exchange/program_state.h"

namespace trainradio {

inline constexpr const char* kBackupFailedText = "备份失败，未写入电台。\n";

// `reads` ahead of `chain`; `save` runs when the last read is answered. A
// backup that cannot be saved ends the chain there, with the reason in a
// notice; a saved one's path goes into the log.
Chain WithBackupReads(Chain chain, std::deque<ChainStep> reads, CommandExchange& exchange, ProgramState& state,
                      std::function<backup::Saved()> save);

}  // namespace trainradio
