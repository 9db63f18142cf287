// The transmitter kept in view and never left on, and the parameter file.

#include "backup/backup_file.h"
#include "core/frequency.h"
#include "exchange/page_files.h"
#include "protest/plan_run_dialog.h"
#include "protest/protest_backup.h"
#include "protest/protest_page.h"
#include "protest/protest_parameter_file.h"

namespace trainradio::protest {

namespace {

// Name put forward by the file chooser both when opening and when saving a parameter file.
constexpr const char* kProposedFileName = "ProTest";

// Notices carry an information icon and failures a warning icon, both with a single OK button.
constexpr unsigned kNoticeFlags = ui::mb::kOk | ui::mb::kIconInformation;
constexpr unsigned kFailureFlags = ui::mb::kOk | ui::mb::kIconWarning;

}  // namespace

// --- transmitter -------------------------------------------------------------------

void ProTestPage::SetOnAir(bool on) {
  // Returning when nothing changes keeps the label and the shared state from being touched again;
  // the label is only shown or hidden while the page window exists, but state_ is told in every
  // case.
  if (onAir_ == on) return;
  onAir_ = on;
  if (Exists()) ShowControl(kIdOnAirLabel, on);
  state_.ShowOnAir(on);
}

void ProTestPage::SwitchTransmitterOff(const std::string& why) {
  if (!onAir_) return;
  // With the port closed no off command can go out, so onAir_ stays set and the on-air label keeps
  // showing; the note starts with the caller's reason.
  if (!state_.session.IsOpen()) {
    state_.session.Note("\r\n" + why + "：串口未打开，无法关闭电台发射，请检查电台是否仍在发射！");
    return;
  }
  // Reading the controls first makes the off command use the transmit mode currently selected.
  TakeControls();
  exchange_.SendWithoutAnswer(code::kTransmitTest, TransmitPayload(data_.transmitMode, false));
  state_.session.Note("\r\n" + why + "已发送“关闭电台发射”（不等待应答）");
  // Both flags are cleared as soon as the command is written, since no answer is awaited.
  transmitterOn_ = false;
  SetOnAir(false);
}

void ProTestPage::PortGone() {
  // After a proper close the transmitter was switched off while the port was
  // still open; only a port that vanished leaves it unknown.
  if (!onAir_) return;
  state_.session.Note("\r\n串口已断开，无法关闭电台发射，请检查电台是否仍在发射！");
}

// --- parameter file ------------------------------------------------------------------

// --- test plan ---------------------------------------------------------------------

void ProTestPage::RunPlan() {
  if (!exchange_.PortReady()) return;
  TakeControls();
  ui::FieldProblems problems;
  CheckPair(problems, BandPoint::kTest);
  if (!problems.Report(*this)) return;
  {
    PlanRunDialog dialog(state_, {BandPoint::kTest, FrequencyCode(data_.testTransmit), FrequencyCode(data_.testReceive)});
    dialog.RunModal(this);
  }
  AttachReceivers(state_.session, state_.host, *this);
}

void ProTestPage::OpenParameterFile() {
  if (!MayReplaceEdits(*this, HasUnsavedEdits())) return;
  const auto path = ChooseFile(state_, *this, ParameterFileRequest(false, kProposedFileName));
  if (!path) return;
  TakeControls();
  ParameterFileContent content;
  content.sets = sets_;
  // content starts with the page's current sets; on a failed read only this local copy may have
  // changed, so data_ and sets_ are untouched.
  const ParameterFileResult result = ReadParameterFile(*path, content);
  if (!result.ok()) {
    MessageBox(result.message, kNoticeCaption, kFailureFlags);
    return;
  }
  // Only the band and the stored sets come from the file; when the file mark is on, ShowStoredSet
  // then copies the set for the current band point and power into the parameter edits.
  data_.band = content.band;
  sets_ = content.sets;
  ShowData();
  ShowStoredSet();
  fileFields_.MarkClean();
  state_.ShowPageFile(handle(), *path);
  const std::string notice = ParameterFileNotice(*path, content);
  // An empty notice means there is nothing to tell, and no box appears.
  if (!notice.empty()) MessageBox(notice, kNoticeCaption, kNoticeFlags);
}

void ProTestPage::ChooseBackup() {
  if (!MayReplaceEdits(*this, HasUnsavedEdits())) return;
  if (const std::optional<std::string> path = ChooseBackupFile(state_, *this, ProtestBackupKind().name)) {
    OpenBackup(*path);
  }
}

bool ProTestPage::OpenBackup(const std::string& path) {
  std::string error;
  const std::optional<backup::Backup> saved = backup::Load(path, ProtestBackupKind(), error);
  if (!saved) {
    MessageBox(error, kNoticeCaption, kFailureFlags);
    return false;
  }
  ProtestImage image;
  // Each saved frame goes into the image in order; the band and the parameter blocks are then read
  // back from it.
  for (const Bytes& frame : saved->frames) image.Take(frame);
  TakeControls();
  // Without a band in the backup the band edits keep their current values.
  if (const std::optional<BandCodes> band = image.Band()) {
    for (std::size_t i = 0; i < data_.band.size(); ++i) data_.band[i] = FrequencyText((*band)[i]);
  }
  for (const BasicBlock& block : image.Blocks()) {
    const int set = SetIndex(BandPointFromCode(block.bandPointCode), block.powerLevel);
    // Blocks whose band point and power name no stored set give a negative index and are skipped.
    if (set >= 0) sets_[static_cast<std::size_t>(set)] = SetOf(block);
  }
  ShowData();
  ShowStoredSet();
  // The caption names what the page now holds, as after opening a file.
  state_.ShowPageFile(handle(), path);
  state_.SetStatusText(kStatusOperation, kBackupOpenedText);
  MessageBox(BackupOpenedNotice(path, *saved), kNoticeCaption, kNoticeFlags);
  return true;
}

void ProTestPage::SaveParameterFile() {
  const auto path = ChooseFile(state_, *this, ParameterFileRequest(true, kProposedFileName));
  if (!path) return;
  // Save what the edits show, as every other action does.
  TakeControls();
  // The protest:: qualifier reaches the free function; unqualified, the name would find this
  // member.
  const ProfileResult result = protest::SaveParameterFile(*path, data_.band, sets_);
  if (!result.ok()) {
    MessageBox(result.message, kNoticeCaption, kFailureFlags);
    return;
  }
  fileFields_.MarkClean();
  state_.ShowPageFile(handle(), *path);
}

}  // namespace trainradio::protest
