#pragma once
// The backup a page takes before it writes: the parts the write will change,
// read first and kept as the parameter file an older tool opens (as the radio
// held it) plus the answers themselves.

#include <optional>

#include "backup/backup_file.h"
#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "exchange/write_guards.h"
#include "terminal/terminal_image.h"
#include "terminal/terminal_image_exchange.h"
#include "ui/window.h"

namespace trainradio {

inline constexpr const char* kTerminalBackupKind = "terminal";

// What a terminal backup holds: some of the parts a write changes (channel
// groups 1 to 8, each with its frequencies and its functions together), and
// mostly the version answer that names the radio (the backup ahead of a
// restore reads none).
const backup::BackupKind& TerminalBackupKind();

// Saves `image` as a terminal backup in the state's backup folder. The
// parameter file holds what pages of their own, off screen, show for the
// image's answers.
backup::Saved SaveTerminalBackup(ProgramState& state, const TerminalImage& image);

// The same chain with the parts of `plan` read ahead of it and saved as a
// backup before its first step goes out. A backup that cannot be saved ends
// the chain there, with the reason in a notice: nothing is written.
Chain WithBackup(Chain chain, CommandExchange& exchange, ProgramState& state, const ImageReadPlan& plan);

// A page's write chain guarded as the menu asks: what it sends read back
// behind it ("写后校验"), and, when `changes` names what it changes, those
// parts backed up ahead of it ("写前备份"), the backup before anything else.
Chain WithWriteGuards(Chain chain, CommandExchange& exchange, ProgramState& state, ui::Window& page,
                      const std::optional<ImageReadPlan>& changes);

}  // namespace trainradio
