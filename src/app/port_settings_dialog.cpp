/*
 * Lets the user pick COM1..COM4 and a baud rate, and opens or closes state_.session with them; the
 * constructor binds every button and list, and OnInitDialog brings the radios and combo into line
 * with ProgramState before reading the device listing. RefreshDevices stores the listing in
 * devices_, and ShowDevices fills each row from the link's path for that COM number.
 * ShowAdapterChoice splits devices_ into the row's current adapter and choices_[row], which
 * MapAdapter indexes by list selection. After every open or close, PostRefreshPorts tells the main
 * window, and the connection status text is rewritten from the shared state.
 */
#include "app/port_settings_dialog.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "app/doctor_dialog.h"

namespace trainradio {

namespace {

// Compares resolved paths, so a symlink such as a by-id name matches the node it points to; if
// either path cannot be resolved, the answer is false rather than an error.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  const auto ra = std::filesystem::canonical(a, ec1);
  const auto rb = std::filesystem::canonical(b, ec2);
  return !ec1 && !ec2 && ra == rb;
}

// What the first item of a row says of the device its COM number opens.
std::string CurrentAdapterText(const ports::SerialDevice* device, const std::string& path) {
  if (device != nullptr) {
    if (const std::string model = device->ModelText(); !model.empty()) return model;
    return device->driver.empty() ? "串口" : "板载串口（" + device->driver + "）";
  }
  // No listed device answers for the path: an existing file there is shown as some other device,
  // and anything else, including an error from exists, as not plugged in.
  std::error_code ec;
  return std::filesystem::exists(path, ec) ? "其他设备" : "（未插入）";
}

// A device without model text and with node /dev/ttyUSB1 gives "改用 /dev/ttyUSB1"; when there is a
// model, the model comes before the node.
std::string ChoiceText(const ports::SerialDevice& device) {
  const std::string model = device.ModelText();
  return "改用 " + (model.empty() ? device.devNode : model + " " + device.devNode);
}

}  // namespace

PortSettingsDialog::PortSettingsDialog(ProgramState& state)
    : ui::Window(state.host, PortSettingsDialogTemplate()), state_(state) {
  state_.CurrentPort = 1;
  OnCommand(kIdPortOpenButton, [this] { OpenPort(); });
  // Enter opens, as the default button would.
  OnCommand(ui::kIdOk, [this] { OpenPort(); });
  OnCommand(kIdPortCloseButton, [this] { ClosePort(); });
  OnCommand(kIdPortCancelButton, [this] { EndDialog(ui::kIdCancel); });
  // Each COM radio closes and reopens the port on its number at once, so a click on a radio
  // reconnects; the loop relies on the four radio ids being consecutive.
  for (int id = kIdPortCom1; id <= kIdPortCom4; ++id) {
    OnCommand(id, [this, id] { ReconnectTo(id); });
  }
  // Row 0..3 maps to the adapter list kIdPortCom1Adapter + row, laid out consecutively in the
  // template.
  for (int row = 0; row < 4; ++row) {
    OnNotify(kIdPortCom1Adapter + row, ui::Notify::kSelChange, [this, row](ui::NotifyArgs&) { MapAdapter(row); });
  }
  OnCommand(kIdPortDoctorButton, [this] { Diagnose(); });
}

void PortSettingsDialog::UsePorts(PortServices services) {
  services_ = std::move(services);
  // May be called before the dialog window exists; OnInitDialog then reads the listing when the
  // window opens.
  if (Exists()) RefreshDevices();
}

void PortSettingsDialog::RefreshDevices() {
  // Without a device source the listing is empty and no row offers alternatives; devices_ is
  // updated even while the window is closed.
  devices_ = services_.devices ? services_.devices->Enumerate() : std::vector<ports::SerialDevice>{};
  if (Exists()) ShowDevices();
}

std::string PortSettingsDialog::ConnectionText(const ProgramState& state) {
  if (!state.session.IsOpen()) return "连接信息:串口未打开";
  return "连接信息:" + std::to_string(state.CurrentPort) + "," + std::to_string(state.CurrentBaudRate) +
         ",N,8,1";
}

void PortSettingsDialog::OnInitDialog() {
  // A CurrentPort outside 1..4 becomes 1, so that the radio id computed next stays within
  // COM1..COM4; CurrentPort 3 checks kIdPortCom1 + 2.
  if (state_.CurrentPort < 1 || state_.CurrentPort > 4) state_.CurrentPort = 1;
  CheckRadio(kIdPortCom1, kIdPortCom4, kIdPortCom1 + static_cast<int>(state_.CurrentPort) - 1);
  EnablePortButtons();
  // Starts from the first entry, then picks the entry whose text equals the current rate, so a
  // rate missing from the list leaves index 0 shown.
  SetCurSel(kIdPortBaudCombo, 0);
  const int match = FindItemExact(kIdPortBaudCombo, std::to_string(state_.CurrentBaudRate));
  if (match >= 0) SetCurSel(kIdPortBaudCombo, match);
  // Set only here, so the doctor button follows whether a diagnose service was present when the
  // dialog opened.
  Enable(kIdPortDoctorButton, static_cast<bool>(services_.diagnose));
  RefreshDevices();
}

void PortSettingsDialog::OpenPort() {
  // With no radio checked (0), the previous CurrentPort is kept; otherwise kIdPortCom3 (1002) -
  // 1000 + 1 gives 3.
  if (const int checked = CheckedRadio(kIdPortCom1, kIdPortCom4); checked != 0) {
    state_.CurrentPort = static_cast<std::uint32_t>(checked - kIdPortCom1 + 1);
  }
  // Any index other than 0, including a negative one for no selection, means 19200.
  state_.CurrentBaudRate = CurSel(kIdPortBaudCombo) == 0 ? kBaud9600 : kBaud19200;
  // Opening closes an open port: the pages hear of it as of any close.
  state_.ClosePort();
  // Open reports failure only through IsOpen; the reason is read from the link afterwards.
  state_.session.Open(state_.CurrentPort, state_.CurrentBaudRate);
  if (state_.session.IsOpen()) {
    SetText(kIdPortFailureText, "");
    state_.PortOpened();
    EndDialog(ui::kIdOk);
  } else {
    // The question stays as technicians know it; the reason is shown beside it.
    const std::string reason = state_.link.LastFailureText();
    SetText(kIdPortFailureText, reason);
    if (!reason.empty()) state_.SetStatusText(kStatusOperation, reason);
    // OK means working offline: the dialog closes with kIdOk while the port stays closed. Cancel
    // keeps the dialog open for another try.
    const int answer = MessageBox("是否脱机工作?", "连接失败", ui::mb::kOkCancel | ui::mb::kIconQuestion);
    if (answer == ui::kIdOk) EndDialog(ui::kIdOk);
  }
  // Runs on both outcomes, even after EndDialog, so the buttons, the main window and the status
  // bar follow the session.
  EnablePortButtons();
  PostRefreshPorts();
  state_.SetStatusText(kStatusConnection, ConnectionText(state_));
}

void PortSettingsDialog::ClosePort() {
  state_.ClosePort();
  EnablePortButtons();
  PostRefreshPorts();
}

void PortSettingsDialog::ReconnectTo(int radioId) {
  // The radio is checked first because OpenPort reads the port number from the checked radio.
  CheckRadio(kIdPortCom1, kIdPortCom4, radioId);
  ClosePort();
  OpenPort();
  EnablePortButtons();
}

void PortSettingsDialog::EnablePortButtons() {
  // The open and close buttons are always opposite and follow the session, not the last click.
  const bool open = state_.session.IsOpen();
  Enable(kIdPortOpenButton, !open);
  Enable(kIdPortCloseButton, open);
}

void PortSettingsDialog::ShowDevices() {
  for (int i = 0; i < 4; ++i) {
    // Row i shows what COM(i+1) opens according to the link's mapping, whether or not a listed
    // device matches it.
    const std::string path = state_.link.DevicePath(static_cast<std::uint32_t>(i + 1));
    SetText(kIdPortCom1Device + i, path);
    // Long stable names (/dev/serial/by-id/...) do not fit the label.
    SetToolTip(kIdPortCom1Device + i, path);
    ShowAdapterChoice(i, path);
  }
}

void PortSettingsDialog::ShowAdapterChoice(int row, const std::string& path) {
  const int id = kIdPortCom1Adapter + row;
  const ports::SerialDevice* current = nullptr;
  choices_[row].clear();
  // The first device that answers for the path or resolves to the same file becomes the current
  // adapter. Every other device, a second match included, goes into choices_[row] in the order of
  // the list items from index 1.
  for (const auto& device : devices_) {
    if (current == nullptr && (device.Answers(path) || SameFile(device.devNode, path))) {
      current = &device;
    } else {
      choices_[row].push_back(device);
    }
  }
  ClearItems(id);
  const std::string text = CurrentAdapterText(current, path);
  AddItem(id, text);
  for (const auto& device : choices_[row]) AddItem(id, ChoiceText(device));
  // Item 0 is always the current adapter's text, which is why MapAdapter subtracts one.
  SetCurSel(id, 0);
  // The tip shows the text, the path and the current device's other names, leaving out the one
  // equal to the path.
  std::string tip = text + "\n" + path;
  if (current != nullptr) {
    for (const auto& name : current->Names()) {
      if (name != path) tip += "\n" + name;
    }
  }
  SetToolTip(id, tip);
  // Without a listing there is nothing else to offer.
  Enable(id, services_.remap && !choices_[row].empty());
}

void PortSettingsDialog::MapAdapter(int row) {
  // Choosing item 0 gives -1 and does nothing; item 2 picks choices_[row][1].
  const int chosen = CurSel(kIdPortCom1Adapter + row) - 1;
  if (chosen < 0 || chosen >= static_cast<int>(choices_[row].size()) || !services_.remap) return;
  const ports::SerialDevice device = choices_[row][static_cast<std::size_t>(chosen)];
  // The remap gets COM row+1 and the device's stable name; an empty reply clears the failure text,
  // and a refusal is shown there.
  const std::string refused = services_.remap(static_cast<std::uint32_t>(row + 1), device.StableName());
  SetText(kIdPortFailureText, refused);
  // Rebuilt because the link's path for this row may have changed, so the new adapter moves to
  // item 0.
  ShowDevices();
}

void PortSettingsDialog::Diagnose() {
  if (!services_.diagnose) return;
  const int checked = CheckedRadio(kIdPortCom1, kIdPortCom4);
  // Diagnoses the checked radio, which may differ from the open port; with no radio checked it
  // falls back to CurrentPort.
  const std::uint32_t port = checked != 0 ? static_cast<std::uint32_t>(checked - kIdPortCom1 + 1) : state_.CurrentPort;
  DoctorDialog doctor(host(), services_.diagnose, port, state_.link.DevicePath(port));
  doctor.RunModal(this);
}

void PortSettingsDialog::PostRefreshPorts() {
  // Nothing is posted while the main window handle is unset.
  if (state_.MainWindowHandle == ui::kNoWindow) return;
  ui::Message message;
  message.id = ui::kWmRefreshPorts;
  state_.host.Post(state_.MainWindowHandle, std::move(message));
}

}  // namespace trainradio
