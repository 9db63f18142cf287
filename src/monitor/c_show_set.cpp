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
  OnCommand(kIdShowSetAutoReply, [this] { state_.AutoReplyEnabled = IsChecked(kIdShowSetAutoReply); });
  OnNotify(kIdShowSetProtocol, ui::Notify::kEditChange,
           [this](ui::NotifyArgs&) {
             state_.ReceiveProtocolText = GetText(kIdShowSetProtocol);
             ShowMeaning();
           });
}

std::string ReplyRowMeaning(const std::string& protocolText) {
  auto lowerHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  const bool valid = protocolText.size() == 2 && lowerHex(protocolText[0]) && lowerHex(protocolText[1]);
  return "收到命令码 " + (valid ? protocolText : std::string("XX")) + " 时发送右列各行";
}

void CShowSet::ShowMeaning() {
  if (Exists()) SetText(kIdShowSetMeaning, ReplyRowMeaning(state_.ReceiveProtocolText));
}

void CShowSet::OnInitDialog() {
  SetCheck(kIdShowSetAutoReply, state_.AutoReplyEnabled);
  SetText(kIdShowSetProtocol, state_.ReceiveProtocolText);
  ShowMeaning();

  const int charWidth = host().DialogBaseUnits().x;
  int widest = 0;
  for (const auto& item : LoadSendHistory(state_.userProfilePath)) {
    AddItem(kIdShowSetHistory, item);
    widest = std::max(widest, static_cast<int>(GbkLength(item)) * charWidth + charWidth);
  }
  SetHorizontalExtent(kIdShowSetHistory, widest);
  SetHorizontalExtent(kIdShowSetReplies, widest);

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
  state_.ReplyList.push_back(text);
}

void CShowSet::CopyOne() {
  const int sel = CurSel(kIdShowSetHistory);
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
  StoreHistory();
}

void CShowSet::ClearHistory() {
  ClearItems(kIdShowSetHistory);
  StoreHistory();
}

void CShowSet::StoreHistory() {
  std::vector<std::string> items;
  for (int i = 0; i < ItemCount(kIdShowSetHistory); ++i) items.push_back(ItemText(kIdShowSetHistory, i));
  const ProfileResult saved = SaveSendHistory(state_.userProfilePath, items);
  if (!saved.ok()) {
    MessageBox(kHistoryNotSavedText + saved.message, kNoticeCaption, ui::mb::kOk | ui::mb::kIconWarning);
  }
}

}  // namespace trainradio
