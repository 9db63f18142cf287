#include "monitor/monitor_dialog.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/gbk.h"
#include "exchange/command_exchange.h"
#include "monitor/c_show_set.h"
#include "exchange/frame_log_formatter.h"
#include "monitor/hex_text.h"
#include "monitor/send_history.h"

namespace trainradio {

namespace {

constexpr const char* kReceivedMarker = "接收信息";

// Drops the first `count` characters as the 8-bit form counts them (a Chinese
// character counts two), never cutting a character of the UTF-8 text in half.
std::string DropLeading(const std::string& text, std::size_t count) {
  std::size_t removed = 0;
  std::size_t i = 0;
  while (i < text.size() && removed < count) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t len = 1;
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    removed += len == 1 ? 1 : GbkLength(std::string_view(text).substr(i, len));
    i += len;
  }
  return text.substr(std::min(i, text.size()));
}

void UpperCaseAscii(std::string& text) {
  for (auto& ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
}

}  // namespace

MonitorDialog::MonitorDialog(ProgramState& state)
    : ui::Window(state.host, MonitorDialogTemplate()), state_(state) {
  state_.AppendLog = [this](std::uint8_t protocol, const std::string& text) { AppendLog(protocol, text); };
  OnCommand(kIdMonitorClearLog, [this] { ClearLog(); });
  OnCommand(kIdMonitorStopLog, [this] { ToggleLog(); });
  OnCommand(kIdMonitorClose, [this] { Show(false); });
  OnCommand(kIdMonitorClearSendText, [this] { SetText(kIdMonitorSendText, ""); });
  OnNotify(kIdMonitorHistory, ui::Notify::kSelChange, [this](ui::NotifyArgs&) { HistorySelected(); });
  OnCommand(kIdMonitorSend, [this] { Send(); });
  OnCommand(kIdMonitorSave, [this] { SaveToHistory(); });
  OnCommand(kIdMonitorConfigure, [this] { Configure(); });
  OnCommand(kIdMonitorRun, [this] { RunReplyList(); });
}

MonitorDialog::~MonitorDialog() {
  state_.AppendLog = [](std::uint8_t, const std::string&) {};
}

void MonitorDialog::OnInitDialog() {
  LoadHistory();
  RefreshCaption();
  SetText(kIdMonitorStopLog, state_.DisplayStopped ? kContinueLogText : kStopLogText);
  ShowWholeLog();
}

void MonitorDialog::ShowWholeLog() {
  shownBytes_ = state_.MonitorLogText.size();
  shownGbkLength_ = GbkLength(state_.MonitorLogText);
  SetText(kIdMonitorLog, state_.MonitorLogText);
}

// Enter must not close the window nor send.
void MonitorDialog::OnOK() {}

void MonitorDialog::OnClose() {
  if (ui::Window* main = host().Find(state_.MainWindowHandle)) {
    ui::Rect rect = main->WindowRect();
    rect.x = (host().DesktopSize().width - rect.width) / 2;
    main->MoveWindow(rect);
  }
  Show(false);
}

void MonitorDialog::RefreshCaption() {
  char caption[64];
  std::snprintf(caption, sizeof caption, "%s(Port:%u)", kMonitorCaption,
                static_cast<unsigned>(state_.CurrentPort));
  SetCaption(caption);
}

void MonitorDialog::AppendLog(std::uint8_t protocol, const std::string& text) {
  if (!Exists() || state_.DisplayStopped) return;
  std::string& log = state_.MonitorLogText;
  // Only this window writes the log; should it have been changed elsewhere,
  // its size tells, and it is counted and shown afresh.
  if (log.size() != shownBytes_) ShowWholeLog();

  std::string entry = text;
  std::size_t entryLength = GbkLength(entry);
  if (log.empty() && entryLength > 2) {
    entry = DropLeading(entry, 2);
    entryLength = GbkLength(entry);
  }
  const bool emptied = shownGbkLength_ > kMonitorLogLimit;
  if (emptied) log.clear();
  UpperCaseAscii(entry);
  log += entry;
  shownBytes_ = log.size();
  shownGbkLength_ = (emptied ? 0 : shownGbkLength_) + entryLength;
  // Each entry costs its own length, not the log's: only the new text goes to the edit.
  if (emptied) {
    SetText(kIdMonitorLog, log);
  } else {
    AppendText(kIdMonitorLog, entry);
  }

  char strProtocol[4];
  std::snprintf(strProtocol, sizeof strProtocol, "%02x", protocol);
  if (state_.AutoReplyEnabled && text.find(kReceivedMarker) != std::string::npos &&
      state_.ReceiveProtocolText == strProtocol && protocol != 0x80 && protocol != 0x81) {
    RunReplyList();
  }
}

void MonitorDialog::ClearLog() {
  state_.MonitorLogText.clear();
  ShowWholeLog();
}

void MonitorDialog::ToggleLog() {
  state_.DisplayStopped = !state_.DisplayStopped;
  SetText(kIdMonitorStopLog, state_.DisplayStopped ? kContinueLogText : kStopLogText);
}

void MonitorDialog::HistorySelected() {
  const int sel = CurSel(kIdMonitorHistory);
  if (sel >= 0) SetText(kIdMonitorSendText, ItemText(kIdMonitorHistory, sel));
}

bool MonitorDialog::SendText(const std::string& text) {
  const HexTextResult parsed = ParseHexText(text);
  if (parsed.error == HexTextError::kTooLong) {
    MessageBox(kHexTooLongText, kNoticeCaption, ui::mb::kOk | ui::mb::kIconInformation);
    return false;
  }
  if (parsed.error == HexTextError::kNotHex) {
    MessageBox(kHexNotHexText, kHexInputErrorCaption, ui::mb::kOk | ui::mb::kIconWarning);
    return false;
  }
  // An empty text makes no frame; writing and logging nothing would only stall.
  if (parsed.bytes.empty()) return false;
  std::uint8_t sendData[frame::kMonitorSendSize] = {};
  const std::size_t count = std::min(parsed.bytes.size(), sizeof sendData);
  std::copy_n(parsed.bytes.begin(), count, sendData);
  state_.link.Write(sendData, count);
  AppendLog(0, FrameLogFormatter::SentText(host().Now(), sendData, count));
  return true;
}

void MonitorDialog::Send() {
  if (SendText(GetText(kIdMonitorSendText))) host().Sleep(kSendPauseMs);
}

void MonitorDialog::RunReplyList() {
  if (replyRunning_) return;
  replyRunning_ = true;
  Enable(kIdMonitorSendText, false);
  const std::vector<std::string> list = state_.ReplyList;
  for (const auto& entry : list) {
    const std::uint32_t start = host().TickCount();
    if (!SendText(entry)) continue;
    // Waited for on the tick count without handling messages, so that frames
    // arriving meanwhile are handled after the run.
    for (;;) {
      const std::uint32_t elapsed = host().TickCount() - start;
      if (elapsed >= kReplyIntervalMs) break;
      host().Sleep(static_cast<int>(kReplyIntervalMs - elapsed));
    }
  }
  Enable(kIdMonitorSendText, true);
  replyRunning_ = false;
}

void MonitorDialog::SaveToHistory() {
  const std::string text = GetText(kIdMonitorSendText);
  if (FindItemExact(kIdMonitorHistory, text) >= 0) return;
  if (ItemCount(kIdMonitorHistory) >= static_cast<int>(kSendHistorySize)) DeleteItem(kIdMonitorHistory, 0);
  AddItem(kIdMonitorHistory, text);
  std::vector<std::string> items;
  for (int i = 0; i < ItemCount(kIdMonitorHistory); ++i) items.push_back(ItemText(kIdMonitorHistory, i));
  const ProfileResult saved = SaveSendHistory(state_.userProfilePath, items);
  if (!saved.ok()) {
    MessageBox(kHistoryNotSavedText + saved.message, kNoticeCaption, ui::mb::kOk | ui::mb::kIconWarning);
  }
}

void MonitorDialog::Configure() {
  CShowSet dialog(state_);
  dialog.RunModal(this);
  ClearItems(kIdMonitorHistory);
  LoadHistory();
}

void MonitorDialog::LoadHistory() {
  for (const auto& item : LoadSendHistory(state_.userProfilePath)) AddItem(kIdMonitorHistory, item);
}

}  // namespace trainradio
