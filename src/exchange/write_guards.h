#pragma once
// A page's write chain with its guards (session/write_guards.h), shown as the
// pages show them: a saved backup's path as a note in the monitor's log, a
// read-back's differences in one box.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "backup/backup_file.h"
#include "backup/radio_image.h"
#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "session/write_guards.h"
#include "ui/window.h"

namespace trainradio {

// `reads` ahead of `chain`; `save` runs when the last read is answered. A
// backup that cannot be saved ends the chain there, with the reason in a
// notice; a saved one's path goes into the log as it is, and its file name
// into status part 2 behind the write's own status at the end.
Chain WithBackupReads(Chain chain, std::deque<ChainStep> reads, CommandExchange& exchange, ProgramState& state,
                      std::function<backup::Saved()> save);

// `chain` with its requests that `isWrite` picks read back behind it (see
// session/write_guards.h): every value the radio holds otherwise is named in
// one box under `caption` before the chain's own end.
Chain WithReadBackSteps(Chain chain, CommandExchange& exchange, ui::Window& page, const char* caption,
                        const std::function<bool(std::uint8_t request)>& isWrite,
                        const std::shared_ptr<RadioImage>& written, std::shared_ptr<const RadioImage> readBack,
                        std::function<std::deque<ChainStep>()> readSteps);

}  // namespace trainradio
