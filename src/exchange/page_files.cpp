/*
 * Helpers the pages share around file dialogs. They pick the start folder from the remembered
 * folder or the documents folder, remember the folder of each chosen file, ask before a file
 * replaces edits, and build the dialog requests for parameter files and backups. Paths are split
 * on '/' only.
 */
#include "exchange/page_files.h"

#include <sys/stat.h>

#include <utility>

namespace trainradio {

namespace {

// An empty path, or one stat cannot read, is not a folder.
bool IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Everything before the last slash: "/a/b.ini" gives "/a", "/b.ini" gives "/", and a bare name
// gives "", which is then not remembered.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string FileDialogFolder(const ProgramState& state) {
  // A folder removed or unmounted since is passed over, not shown as an error.
  const std::string last = state.LastFileFolder();
  if (IsFolder(last)) return last;
  const std::string documents = state.host.DocumentsFolder();
  return IsFolder(documents) ? documents : std::string();
}

std::optional<std::string> ChooseFile(ProgramState& state, ui::Window& owner, ui::FileDialogRequest request) {
  request.initialFolder = FileDialogFolder(state);
  // A cancelled dialog leaves the remembered folder unchanged.
  std::optional<std::string> path = state.host.FileDialog(&owner, request);
  if (path) {
    const std::string folder = FolderOf(*path);
    if (!folder.empty()) state.RememberFileFolder(folder);
  }
  return path;
}

bool MayReplaceEdits(ui::Window& owner, bool changed) {
  // An unchanged page is never asked, and only the yes button allows the edits to be replaced.
  if (!changed) return true;
  return owner.MessageBox(kReplaceEditsQuestion, kReplaceEditsCaption, ui::mb::kYesNo | ui::mb::kIconQuestion) ==
         ui::kIdYes;
}

std::string FileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

ui::FileDialogRequest ParameterFileRequest(bool save, const std::string& proposedName) {
  ui::FileDialogRequest request;
  request.save = save;
  request.filter = "配置文件(*.ini)|*.ini||";
  request.defaultExtension = "ini";
  request.proposedName = proposedName;
  // Only a save asks before overwriting; opening a file never does.
  request.overwritePrompt = save;
  return request;
}

std::string BackupOpenedNotice(const std::string& path, const backup::Backup& backup) {
  std::string text = "已打开备份 " + path + "，其中有：" + backup::PartList(backup.parts);
  // A backup without a check value gets the unchecked note on a line of its own.
  if (!backup.checked) text += std::string("\n") + backup::kUncheckedText;
  return text;
}

std::optional<std::string> ChooseBackupFile(ProgramState& state, ui::Window& owner, const std::string& kind) {
  ui::FileDialogRequest request;
  // Backups are named by their kind (backup::FileName); the other kind's
  // would only be refused.
  const std::string pattern = kind + "-*.ini";
  request.filter = "本页的备份(" + pattern + ")|" + pattern + "|所有备份文件(*.ini)|*.ini||";
  request.defaultExtension = "ini";
  request.overwritePrompt = false;
  // Backups always start in the backup folder rather than the last-used one, and choosing one does
  // not change the remembered folder.
  request.initialFolder = state.backupDirectory;
  return state.host.FileDialog(&owner, request);
}

}  // namespace trainradio
