#pragma once
// What the pages share about the files they open and save: the file dialog
// that opens where the user last was, the question before a file replaces
// edits that were neither saved nor written, and the name shown for a file.

#include <optional>
#include <string>

#include "backup/backup_file.h"
#include "exchange/program_state.h"
#include "ui/host.h"
#include "ui/message.h"
#include "ui/window.h"

namespace trainradio {

inline constexpr const char* kReplaceEditsQuestion =
    "当前页面有修改尚未存储到文件或写入电台，打开文件将替换这些修改。\n是否继续打开文件?";
inline constexpr const char* kReplaceEditsCaption = "提示";

// Asks the page shown to let the user open one of its backups (the main
// window's menu item "打开备份"); a page that keeps none ignores it.
inline constexpr std::uint32_t kWmOpenBackup = ui::kWmUser + 700;
inline constexpr const char* kBackupOpenedText = "备份已打开";
// Sent (not posted) to a page before the program ends: 1 when it holds edits
// neither saved to a file nor written to the radio, else 0.
inline constexpr std::uint32_t kWmHasUnsavedEdits = ui::kWmUser + 701;
inline constexpr const char* kQuitWithEditsQuestion =
    "页面有修改尚未存储到文件或写入电台，退出将丢失这些修改。\n是否仍要退出?";

// The notice after a backup was opened into a page: the file and the parts
// it held, and for a backup without a check value that it could not be checked.
std::string BackupOpenedNotice(const std::string& path, const backup::Backup& backup);

// Runs the file dialog for a backup of `kind` ("terminal", "protest"), in the
// backup folder, listing that kind's backups first; the path chosen, or
// nullopt on cancel.
std::optional<std::string> ChooseBackupFile(ProgramState& state, ui::Window& owner, const std::string& kind);

// The dialog of a parameter file ("配置文件(*.ini)"), proposing `proposedName`;
// a save asks before it replaces a file.
ui::FileDialogRequest ParameterFileRequest(bool save, const std::string& proposedName);

// The folder a file dialog opens in: the folder last used when it is still a
// folder, else the user's documents folder, else "" (the host decides).
std::string FileDialogFolder(const ProgramState& state);

// Runs the file dialog in FileDialogFolder(); the path chosen, or nullopt on
// cancel. The chosen file's folder is remembered for the next dialog.
std::optional<std::string> ChooseFile(ProgramState& state, ui::Window& owner, ui::FileDialogRequest request);

// Asks (yes/no) whether a file may replace the page's unsaved edits; true for
// yes. Without `changed` nothing is asked and the answer is yes.
bool MayReplaceEdits(ui::Window& owner, bool changed);

// The last part of a path: "/a/b/Train.ini" gives "Train.ini".
std::string FileNameOf(const std::string& path);

}  // namespace trainradio
