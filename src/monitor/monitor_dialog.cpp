/*
 * Runs the monitor window. It takes over the log callbacks of the shared ProgramState, shows each
 * entry in the log edit, copies entries to a file while recording is on, and sends typed
 * hexadecimal frames through the session. A received entry whose code matches the protocol text
 * starts an automatic reply, which sends the reply list one entry at a time on a timer.
 * HoldAutoReply can postpone the reply, and a quick chain of triggers switches automatic reply
 * off. The send history lives in the user profile and is reloaded after the configuration dialog
 * closes.
 */
#include "monitor/monitor_dialog.h"

#include <algorithm>
#include <any>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/gbk.h"
#include "core/ini_profile.h"
#include "exchange/command_exchange.h"
#include "monitor/c_show_set.h"
#include "core/frame_log_formatter.h"
#include "monitor/hex_text.h"
#include "monitor/send_history.h"
#include "monitor/typed_frame.h"

namespace trainradio {

namespace {

constexpr const char* kReceivedMarker = "接收信息";
constexpr const char* kTextFileFilter = "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||";

std::string FileStamp(const ui::LocalTime& t) {
  char buffer[32];
  // Formats the time as yyyymmdd-hhmmss for proposed file names.
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

std::string WithLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops the \r of each \r\n pair, so "a\r\nb" becomes "a\nb"; a lone \r stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  // A non-empty result ends with a line feed, so "a\nb" becomes "a\nb\n"; an empty text stays
  // empty.
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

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
    // Each character counts by its 8-bit length: one for ASCII, two for a Chinese character. A
    // character that straddles `count` is removed whole, so removing 2 from "a中b" leaves "b".
    removed += len == 1 ? 1 : GbkLength(std::string_view(text).substr(i, len));
    i += len;
  }
  return text.substr(std::min(i, text.size()));
}

// Completes the check byte of `bytes` (typed as `typed`); the log line that
// says what was changed, "" when the typed check byte was right or none applies.
std::string CompletedCheckNote(const Bytes& typed, Bytes& bytes) {
  // Nothing is noted when CompleteShortFrameCheck returns false.
  if (!CompleteShortFrameCheck(bytes)) return {};
  char note[96];
  // A longer frame means a check byte was appended. The same length with a different last byte
  // means the typed byte was replaced.
  if (bytes.size() > typed.size()) {
    std::snprintf(note, sizeof note, "\r\n已补上校验字节%02X", bytes.back());
  } else if (bytes.back() != typed.back()) {
    std::snprintf(note, sizeof note, "\r\n校验字节%02X有误,已改为%02X发送", typed.back(), bytes.back());
  } else {
    return {};
  }
  return note;
}

void UpperCaseAscii(std::string& text) {
  for (auto& ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
}

}  // namespace

MonitorDialog::MonitorDialog(ProgramState& state)
    : ui::Window(state.host, MonitorDialogTemplate()), state_(state) {
  // These callbacks route log lines from the rest of the program into this window; the destructor
  // replaces them before the window goes.
  state_.AppendLog = [this](std::uint8_t protocol, const std::string& text) { AppendLog(protocol, text); };
  state_.AppendLogAsIs = [this](const std::string& text) { AppendLogAsIs(text); };
  // While the hold is on, a trigger only sets replyPending_. Releasing the hold runs one
  // AutoReply, however many triggers came in between.
  state_.HoldAutoReply = [this](bool hold) {
    replyHeld_ = hold;
    if (hold || !replyPending_) return;
    replyPending_ = false;
    AutoReply();
  };
  OnMessage(ui::kWmRefreshPorts, [this](const ui::Message&) -> std::int64_t {
    RefreshCaption();
    return 0;
  });
  OnCommand(kIdMonitorClearLog, [this] { ClearLog(); });
  OnCommand(kIdMonitorStopLog, [this] { ToggleLog(); });
  OnCommand(kIdMonitorClose, [this] { Show(false); });
  OnCommand(kIdMonitorClearSendText, [this] { SetText(kIdMonitorSendText, ""); });
  OnNotify(kIdMonitorHistory, ui::Notify::kSelChange, [this](ui::NotifyArgs&) { HistorySelected(); });
  OnCommand(kIdMonitorSend, [this] { Send(); });
  OnCommand(kIdMonitorSave, [this] { SaveToHistory(); });
  OnCommand(kIdMonitorConfigure, [this] { Configure(); });
  OnCommand(kIdMonitorRun, [this] { RunButton(); });
  OnNotify(kIdMonitorSendText, ui::Notify::kReturn, [this](ui::NotifyArgs&) { Send(); });
  OnCommand(kIdMonitorRecordToFile, [this] { ToggleRecording(); });
  OnCommand(kIdMonitorSaveShown, [this] { SaveShown(); });
  // The timer is killed first, so it fires once; SendNextReply may set it again for the next gap.
  OnTimer(kReplyTimerId, [this] {
    KillTimer(kReplyTimerId);
    SendNextReply();
  });
  OnTimer(kRecordFlushTimerId, [this] {
    KillTimer(kRecordFlushTimerId);
    FlushRecording();
  });
  // Shows the error that RecordingFailed posted, after the call that hit the error has returned.
  OnMessage(kWmRecordingFailed, [this](const ui::Message& message) -> std::int64_t {
    const auto* error = std::any_cast<std::string>(&message.payload);
    MessageBox(kRecordingStoppedText + (error ? *error : std::string()), kNoticeCaption,
               ui::mb::kOk | ui::mb::kIconWarning);
    return 0;
  });
}

MonitorDialog::~MonitorDialog() {
  // Later log calls must not reach this destroyed window, so they are sent to callbacks that do
  // nothing.
  state_.AppendLog = [](std::uint8_t, const std::string&) {};
  state_.HoldAutoReply = [](bool) {};
  // As without a monitor: whoever logs after it hears of such lines too.
  state_.AppendLogAsIs = [&state = state_](const std::string& text) { state.AppendLog(0, text); };
  // A running recording gets its closing marker before the file is stopped.
  if (recorder_.IsRecording()) {
    recorder_.AddText(RecordedMarker(host().Now(), "停止记录"));
    recorder_.Stop();
  }
}

void MonitorDialog::OnInitDialog() {
  // The example beside the field is the older tools'; frames here start with 96.
  SetToolTip(kIdMonitorSendText, "十六进制字节，以空格分开，如 96 03 80 22 37；Enter 发送，Shift+Enter 换行");
  LoadHistory();
  RefreshCaption();
  SetText(kIdMonitorStopLog, state_.DisplayStopped ? kContinueLogText : kStopLogText);
  RefreshRunButton();
  ShowWholeLog();
}

void MonitorDialog::ShowWholeLog() {
  // Resets both counters that AppendEntry compares and adds to. The byte size detects changes made
  // elsewhere, and the 8-bit length is checked against the size limit.
  shownBytes_ = state_.MonitorLogText.size();
  shownGbkLength_ = GbkLength(state_.MonitorLogText);
  SetText(kIdMonitorLog, state_.MonitorLogText);
}

// Enter must not close the window nor send.
void MonitorDialog::OnOK() {}

void MonitorDialog::OnClose() {
  if (ui::Window* main = host().Find(state_.MainWindowHandle)) {
    ui::Rect rect = main->WindowRect();
    // Only the horizontal position changes: the main window is centred across the desktop width
    // and keeps its vertical position.
    rect.x = (host().DesktopSize().width - rect.width) / 2;
    main->MoveWindow(rect);
  }
  Show(false);
}

void MonitorDialog::RefreshCaption() {
  char caption[64];
  std::snprintf(caption, sizeof caption, "%s(Port:%u)", kMonitorCaption,
                static_cast<unsigned>(state_.CurrentPort));
  std::string text = caption;
  // A running reply takes precedence over the automatic-reply note. That note shows XX when the
  // protocol text gives no code.
  if (replyRunning_) {
    text += " - 正在回复";
  } else if (state_.AutoReplyEnabled) {
    char code[8] = "XX";
    if (const auto trigger = ReplyTriggerCode(state_.ReceiveProtocolText)) {
      std::snprintf(code, sizeof code, "%02X", *trigger);
    }
    text += std::string(" - 自动回复:") + code;
  }
  if (recorder_.IsRecording()) text += " - 记录中";
  SetCaption(text);
}

void MonitorDialog::AppendLog(std::uint8_t protocol, const std::string& text) { AppendEntry(protocol, text, true); }

void MonitorDialog::AppendLogAsIs(const std::string& text) { AppendEntry(0, text, false); }

void MonitorDialog::AppendEntry(std::uint8_t protocol, const std::string& text, bool upperCase) {
  if (!Exists()) return;
  // The file keeps what the display lets go: entries while the display is
  // stopped as well as those it empties away.
  if (recorder_.IsRecording()) Record(text, upperCase);
  if (state_.DisplayStopped) return;
  std::string& log = state_.MonitorLogText;
  // Only this window writes the log; should it have been changed elsewhere,
  // its size tells, and it is counted and shown afresh.
  if (log.size() != shownBytes_) ShowWholeLog();

  std::string entry = text;
  std::size_t entryLength = GbkLength(entry);
  // The first entry of an empty log loses its first two 8-bit characters, such as the \r\n that
  // this file's notes begin with, so the log does not open on a blank line. An entry of two
  // characters or fewer is kept whole.
  if (log.empty() && entryLength > 2) {
    entry = DropLeading(entry, 2);
    entryLength = GbkLength(entry);
  }
  // The limit is checked against the length before this entry. A log over kMonitorLogLimit is
  // emptied and then holds only the new entry, and the count starts again from that entry's
  // length.
  const bool emptied = shownGbkLength_ > kMonitorLogLimit;
  if (emptied) log.clear();
  // Upper case is the display's form of frames and result lines; a path
  // upper-cased names a file that is not there.
  if (upperCase) UpperCaseAscii(entry);
  log += entry;
  shownBytes_ = log.size();
  shownGbkLength_ = (emptied ? 0 : shownGbkLength_) + entryLength;
  // Each entry costs its own length, not the log's: only the new text goes to the edit.
  if (emptied) {
    SetText(kIdMonitorLog, log);
  } else {
    AppendText(kIdMonitorLog, entry);
  }

  // Either case, as the log shows codes in upper case; 80 and 81 never answer.
  if (state_.AutoReplyEnabled && text.find(kReceivedMarker) != std::string::npos &&
      ReplyTriggerCode(state_.ReceiveProtocolText) == protocol) {
    // Only entries carrying the received marker can trigger a reply. A protocol text without a
    // code gives nullopt, which never equals a byte. While the display is stopped, the early
    // return above means no entry triggers a reply.
    if (replyHeld_) {
      replyPending_ = true;
    } else {
      AutoReply();
    }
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

bool MonitorDialog::SendText(const std::string& text, bool byHand, EventLoop::TimePoint* goesOut) {
  // A frame typed over several lines is read as one line.
  const HexTextResult parsed = ParseHexText(JoinHexLines(text));
  // An over-long text and a text that is not hexadecimal get different messages. In both cases
  // nothing is sent, and false lets a reply run skip the entry.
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
  Bytes bytes = parsed.bytes;
  std::string checkNote;
  // The check byte is completed only for frames typed by hand, with the box ticked, and shorter
  // than kMonitorSendSize.
  if (byHand && IsChecked(kIdMonitorAutoCheck) && bytes.size() < frame::kMonitorSendSize) {
    checkNote = CompletedCheckNote(parsed.bytes, bytes);
  }
  std::uint8_t sendData[frame::kMonitorSendSize] = {};
  // Bytes past kMonitorSendSize are not copied, so what is sent and logged holds at most that
  // many.
  const std::size_t count = std::min(bytes.size(), sizeof sendData);
  std::copy_n(bytes.begin(), count, sendData);
  LineJobOptions options;
  // A frame typed by hand leaves the radio a while longer before anything follows it.
  if (byHand) options.extraHold = std::chrono::milliseconds(kSendPauseMs);
  // SendRaw gives the time the frame goes out on the line; SendNextReply times the next entry from
  // that moment.
  const EventLoop::TimePoint at = state_.session.SendRaw(Bytes(sendData, sendData + count),
                                                         byHand ? SendOrigin::kHand : SendOrigin::kReply, options);
  if (goesOut != nullptr) *goesOut = at;
  // The log shows the bytes actually sent, after any completion, not the typed text.
  AppendLog(0, FrameLogFormatter::SentText(host().Now(), sendData, count));
  // What went out differs from what was typed: say so where the frame is.
  if (!checkNote.empty()) AppendLog(0, checkNote);
  // Sent as typed all the same: radios are also tested with bad frames.
  if (const auto expected = WrongCheckByte(ByteView(sendData, count))) {
    char warning[96];
    std::snprintf(warning, sizeof warning, "\r\n校验字节有误(应为%02X),已按输入发送", *expected);
    AppendLog(0, warning);
  }
  return true;
}

void MonitorDialog::Send() { SendText(GetText(kIdMonitorSendText), true, nullptr); }

void MonitorDialog::RunReplyList() {
  // Starting again while a run is going does nothing.
  if (replyRunning_) return;
  replyRunning_ = true;
  // The run works on a copy, so edits to ReplyList during the run only affect later runs.
  runList_ = state_.ReplyList;
  runNext_ = 0;
  // The send field stays disabled while the run lasts; FinishReplyRun enables it again.
  Enable(kIdMonitorSendText, false);
  RefreshRunButton();
  RefreshCaption();
  SendNextReply();
}

void MonitorDialog::AutoReply() {
  if (replyRunning_) return;
  const EventLoop::TimePoint now = state_.session.loop().Now();
  // A trigger counts as in a row when it comes within kAutoReplyLoopGapMs of the end of the last
  // triggered run. Otherwise the count starts again at 1.
  const bool soonAfter =
      triggeredInRow_ > 0 && now - lastTriggeredEnd_ <= std::chrono::milliseconds(kAutoReplyLoopGapMs);
  triggeredInRow_ = soonAfter ? triggeredInRow_ + 1 : 1;
  // A trigger beyond kAutoReplyLoopLimit in a row switches automatic reply off instead of running,
  // and the count returns to 0.
  if (triggeredInRow_ > kAutoReplyLoopLimit) {
    triggeredInRow_ = 0;
    state_.AutoReplyEnabled = false;
    char note[128];
    std::snprintf(note, sizeof note, "\r\n自动回复已连续触发%d次，疑为循环，已关闭自动回复", kAutoReplyLoopLimit);
    AppendLog(0, note);
    RefreshRunButton();
    RefreshCaption();
    return;
  }
  runTriggered_ = true;
  RunReplyList();
}

void MonitorDialog::SendNextReply() {
  // Entries that fail to parse are skipped at once. After an entry is sent, the loop goes straight
  // on if the interval has already passed. Otherwise it sets the timer and returns, and the timer
  // calls back here.
  while (replyRunning_ && runNext_ < runList_.size()) {
    const std::string entry = runList_[runNext_++];
    EventLoop::TimePoint goesOut{};
    if (!SendText(entry, false, &goesOut)) continue;
    // The message box of a wrong entry may have let the user stop the run.
    if (!replyRunning_) return;
    if (runNext_ >= runList_.size()) break;
    // The next entry starts 100 ms after this one goes out on the line.
    EventLoop& loop = state_.session.loop();
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(goesOut + std::chrono::milliseconds(kReplyIntervalMs) - loop.Now());
    if (left.count() > 0) {
      SetTimer(kReplyTimerId, static_cast<int>(left.count()));
      return;
    }
  }
  // An empty list also reaches this line, which finishes the run at once.
  if (replyRunning_) FinishReplyRun();
}

void MonitorDialog::StopReplyRun() {
  if (!replyRunning_) return;
  KillTimer(kReplyTimerId);
  FinishReplyRun();
}

void MonitorDialog::FinishReplyRun() {
  replyRunning_ = false;
  // Only runs started by a trigger set the time that the loop check measures from; runs started by
  // hand leave it as it was.
  if (runTriggered_) lastTriggeredEnd_ = state_.session.loop().Now();
  runTriggered_ = false;
  runList_.clear();
  Enable(kIdMonitorSendText, true);
  RefreshRunButton();
  RefreshCaption();
}

void MonitorDialog::RunButton() {
  // The button has three meanings, matching RefreshRunButton's text: stop a run, or else switch
  // automatic reply off, or else start a run.
  if (replyRunning_) {
    StopReplyRun();
  } else if (state_.AutoReplyEnabled) {
    state_.AutoReplyEnabled = false;
    RefreshRunButton();
    RefreshCaption();
  } else {
    RunReplyList();
  }
}

void MonitorDialog::RefreshRunButton() {
  SetText(kIdMonitorRun, replyRunning_ ? kStopRunText : state_.AutoReplyEnabled ? kStopAutoReplyText : kRunText);
}

void MonitorDialog::ToggleRecording() {
  if (recorder_.IsRecording()) {
    // The flush timer is killed first, then the stop marker is added so that it reaches the file
    // before Stop.
    KillTimer(kRecordFlushTimerId);
    recorder_.AddText(RecordedMarker(host().Now(), "停止记录"));
    const TrafficRecorder::Result stopped = recorder_.Stop();
    SetMenuCheck(kIdMonitorRecordToFile, false);
    RefreshCaption();
    if (!stopped.ok()) {
      MessageBox(kRecordingStoppedText + stopped.error, kNoticeCaption, ui::mb::kOk | ui::mb::kIconWarning);
    }
    return;
  }
  ui::FileDialogRequest request;
  request.save = true;
  request.filter = kTextFileFilter;
  request.defaultExtension = "txt";
  request.proposedName = "monitor-" + FileStamp(host().Now());
  // The file is appended to, never replaced: nothing to confirm.
  request.overwritePrompt = false;
  const std::optional<std::string> path = host().FileDialog(this, request);
  if (!path) return;
  const TrafficRecorder::Result started = recorder_.Start(*path);
  if (!started.ok()) {
    MessageBox(kRecordingNotStartedText + started.error, kNoticeCaption, ui::mb::kOk | ui::mb::kIconWarning);
    return;
  }
  char port[32];
  std::snprintf(port, sizeof port, "开始记录(Port:%u)", static_cast<unsigned>(state_.CurrentPort));
  recorder_.AddText(RecordedMarker(host().Now(), port));
  // Entries reach the file through flushes on kRecordFlushTimerId.
  SetTimer(kRecordFlushTimerId, kRecordFlushMs);
  SetMenuCheck(kIdMonitorRecordToFile, true);
  RefreshCaption();
}

void MonitorDialog::Record(const std::string& text, bool upperCase) {
  const TrafficRecorder::Result added = recorder_.Add(host().Now(), text, upperCase);
  if (!added.ok()) {
    RecordingFailed(added.error);
    return;
  }
  // Added text may wait in the recorder. The timer is started only when it is not already
  // counting, so a steady stream of entries does not keep pushing the flush back.
  if (recorder_.HasPending() && !IsTimerRunning(kRecordFlushTimerId)) SetTimer(kRecordFlushTimerId, kRecordFlushMs);
}

void MonitorDialog::FlushRecording() {
  const TrafficRecorder::Result flushed = recorder_.Flush();
  if (!flushed.ok()) RecordingFailed(flushed.error);
}

void MonitorDialog::RecordingFailed(const std::string& error) {
  // The menu check and caption are updated at once. The message box is posted, so it does not open
  // inside the logging call that failed.
  KillTimer(kRecordFlushTimerId);
  SetMenuCheck(kIdMonitorRecordToFile, false);
  RefreshCaption();
  ui::Message message;
  message.id = kWmRecordingFailed;
  message.payload = error;
  host().Post(handle(), std::move(message));
}

void MonitorDialog::SaveShown() {
  ui::FileDialogRequest request;
  request.save = true;
  request.filter = kTextFileFilter;
  request.defaultExtension = "txt";
  request.proposedName = "monitor-" + FileStamp(host().Now());
  const std::optional<std::string> path = host().FileDialog(this, request);
  if (!path) return;
  // The log is saved with line feeds only, ending in one.
  const ProfileResult saved = WriteWholeFile(*path, WithLineFeeds(state_.MonitorLogText));
  if (!saved.ok()) {
    MessageBox(kShownNotSavedText + saved.message, kNoticeCaption, ui::mb::kOk | ui::mb::kIconWarning);
  }
}

void MonitorDialog::SaveToHistory() {
  // The profile keeps one line per entry.
  const std::string text = JoinHexLines(GetText(kIdMonitorSendText));
  // An exact duplicate is not added again.
  if (FindItemExact(kIdMonitorHistory, text) >= 0) return;
  // At kSendHistorySize rows, the oldest row (row 0) makes room, and the new text goes to the end.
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
  // The configuration dialog may have deleted or cleared history lines in the profile, so the list
  // is rebuilt from there. The run button and caption are refreshed because the automatic-reply
  // switch may have changed.
  ClearItems(kIdMonitorHistory);
  LoadHistory();
  RefreshRunButton();
  RefreshCaption();
}

void MonitorDialog::LoadHistory() {
  for (const auto& item : LoadSendHistory(state_.userProfilePath)) AddItem(kIdMonitorHistory, item);
}

}  // namespace trainradio
