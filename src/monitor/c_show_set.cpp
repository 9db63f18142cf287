/*
 * Shows the send history beside the reply list and writes every change straight into the shared
 * ProgramState. Copying and removing rows edits ReplyList, the checkbox sets AutoReplyEnabled, and
 * each edit of the protocol field sets ReceiveProtocolText and refreshes the meaning label.
 * Deleting or clearing history rows rewrites the history in the user profile at once.
 * ReplyTriggerCode is the one reading of the protocol text: this dialog uses it for the label and
 * the monitor uses it to decide on a reply.
 */
#include "monitor/c_show_set.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/gbk.h"
#include "exchange/command_exchange.h"
#include "monitor/send_history.h"

namespace trainradio {

CShowSet::CShowSet(ProgramState& state) : ui::Window(state.host, ShowSetTemplate()), state_(state) {
  OnCommand(kIdShowSetCopyOne, [this] { CopyOne(); });
  OnCommand(kIdShowSetCopyAll, [this] { CopyAll(); });
  OnCommand(kIdShowSetRemoveOne, [this] { RemoveOne(); });
  OnCommand(kIdShowSetRemoveAll, [this] { RemoveAll(); });
  OnCommand(kIdShowSetDeleteHistory, [this] { DeleteHistoryLine(); });
  OnCommand(kIdShowSetClearHistory, [this] { ClearHistory(); });
  // The dialog ends with the ok code; nothing is left to apply.
  OnCommand(kIdShowSetOk, [this] { EndDialog(ui::kIdOk); });
  // The checkbox state is copied into ProgramState on each click, not when the dialog closes.
  OnCommand(kIdShowSetAutoReply, [this] { state_.AutoReplyEnabled = IsChecked(kIdShowSetAutoReply); });
  OnNotify(kIdShowSetProtocol, ui::Notify::kEditChange,
           [this](ui::NotifyArgs&) {
             state_.ReceiveProtocolText = GetText(kIdShowSetProtocol);
             ShowMeaning();
           });
}

std::optional<std::uint8_t> ReplyTriggerCode(const std::string& protocolText) {
  const std::size_t first = protocolText.find_first_not_of(" \t");
  const std::size_t last = protocolText.find_last_not_of(" \t");
  // Only blanks and tabs are trimmed, and exactly two characters must remain. " 9d " has first 1
  // and last 2, so it passes; "9" (last - first = 0) and "1 2" (2) do not.
  if (first == std::string::npos || last - first != 1) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  const int high = digit(protocolText[first]);
  const int low = digit(protocolText[last]);
  if (high < 0 || low < 0) return std::nullopt;
  // The value is the high digit times 16 plus the low digit: "9D" gives 9*16+13 = 157, which is
  // 0x9D.
  const auto code = static_cast<std::uint8_t>(high * 16 + low);
  // 80 and 81 are read like any other pair and only turned away after that.
  if (code == 0x80 || code == 0x81) return std::nullopt;
  return code;
}

std::string ReplyRowMeaning(const std::string& protocolText) {
  if (const auto code = ReplyTriggerCode(protocolText)) {
    char meaning[64];
    std::snprintf(meaning, sizeof meaning, "收到协议号 %02X 时发送右列各行", *code);
    return meaning;
  }
  // This point is reached only when no code came out. The three texts below tell apart an empty
  // field, 80 or 81, and anything else.
  const std::size_t first = protocolText.find_first_not_of(" \t");
  if (first == std::string::npos) return "未填协议号，不自动回复";
  const std::string typed = protocolText.substr(first, protocolText.find_last_not_of(" \t") - first + 1);
  if (typed == "80" || typed == "81") return "协议号 80、81 从不自动回复";
  return "“" + typed + "”不是两位十六进制数，不自动回复";
}

void CShowSet::ShowMeaning() {
  // Does nothing when the window does not exist; both the edit handler and OnInitDialog call here.
  if (Exists()) SetText(kIdShowSetMeaning, ReplyRowMeaning(state_.ReceiveProtocolText));
}

void CShowSet::OnInitDialog() {
  SetCheck(kIdShowSetAutoReply, state_.AutoReplyEnabled);
  SetText(kIdShowSetProtocol, state_.ReceiveProtocolText);
  SetToolTip(kIdShowSetProtocol, "收到的帧第4字节(命令码)为此值时自动回复，如 42；大小写均可");
  ShowMeaning();

  // Each history line is measured as its 8-bit length times the dialog's base character width,
  // plus one character of margin. The reply list gets the same extent, since its rows are copied
  // from the history.
  const int charWidth = host().DialogBaseUnits().x;
  int widest = 0;
  for (const auto& item : LoadSendHistory(state_.userProfilePath)) {
    AddItem(kIdShowSetHistory, item);
    widest = std::max(widest, static_cast<int>(GbkLength(item)) * charWidth + charWidth);
  }
  SetHorizontalExtent(kIdShowSetHistory, widest);
  SetHorizontalExtent(kIdShowSetReplies, widest);

  // Rows come from the shared list, so the dialog shows whatever an earlier opening left there.
  for (const auto& reply : state_.ReplyList) AddItem(kIdShowSetReplies, reply);

  char caption[64];
  std::snprintf(caption, sizeof caption, "%s(Port:%u)", Caption().c_str(),
                static_cast<unsigned>(state_.CurrentPort));
  SetCaption(caption);
}

// Enter must not end the dialog.
void CShowSet::OnOK() {}

void CShowSet::AddReply(const std::string& text) {
  AddItem(kIdShowSetReplies, text);
  // The list box and ReplyList grow together, so the monitor's next reply run already includes the
  // row.
  state_.ReplyList.push_back(text);
}

void CShowSet::CopyOne() {
  const int sel = CurSel(kIdShowSetHistory);
  // Nothing happens when no row is selected.
  if (sel < 0) return;
  const std::string text = ItemText(kIdShowSetHistory, sel);
  if (!text.empty()) AddReply(text);
}

void CShowSet::CopyAll() {
  const int count = ItemCount(kIdShowSetHistory);
  for (int i = 0; i < count; ++i) AddReply(ItemText(kIdShowSetHistory, i));
}

void CShowSet::RemoveOne() {
  const int sel = CurSel(kIdShowSetReplies);
  if (sel < 0) return;
  const std::string text = ItemText(kIdShowSetReplies, sel);
  auto& list = state_.ReplyList;
  list.erase(std::remove(list.begin(), list.end(), text), list.end());
  DeleteItem(kIdShowSetReplies, sel);
}

void CShowSet::RemoveAll() {
  ClearItems(kIdShowSetReplies);
  state_.ReplyList.clear();
}

void CShowSet::DeleteHistoryLine() {
  const int sel = CurSel(kIdShowSetHistory);
  if (sel < 0) return;
  DeleteItem(kIdShowSetHistory, sel);
  // The profile is rewritten from what the list box now holds, so the deletion holds on the next
  // opening.
  StoreHistory();
}

void CShowSet::ClearHistory() {
  ClearItems(kIdShowSetHistory);
  StoreHistory();
}

void CShowSet::StoreHistory() {
  std::vector<std::string> items;
  for (int i = 0; i < ItemCount(kIdShowSetHistory); ++i) items.push_back(ItemText(kIdShowSetHistory, i));
  // On failure the list box keeps its rows and only the profile lags behind; a warning gives the
  // reason.
  const ProfileResult saved = SaveSendHistory(state_.userProfilePath, items);
  if (!saved.ok()) {
    MessageBox(kHistoryNotSavedText + saved.message, kNoticeCaption, ui::mb::kOk | ui::mb::kIconWarning);
  }
}

}  // namespace trainradio
