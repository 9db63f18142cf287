#pragma once
// The auto-reply configuration: picks texts from the send history into the
// reply list, switches the automatic reply on and names its protocol byte.
// Every change takes effect at once; the dialog keeps nothing of its own.

#include <string>

#include "exchange/program_state.h"
#include "ui/window.h"

namespace trainradio {

inline constexpr int kShowSetDialogId = 189;
inline constexpr int kIdShowSetHistory = 1519;
inline constexpr int kIdShowSetReplies = 1520;
inline constexpr int kIdShowSetCopyAll = 1525;
inline constexpr int kIdShowSetCopyOne = 1521;
inline constexpr int kIdShowSetRemoveOne = 1522;
inline constexpr int kIdShowSetRemoveAll = 1523;
inline constexpr int kIdShowSetDeleteHistory = 1524;
inline constexpr int kIdShowSetClearHistory = 2079;
inline constexpr int kIdShowSetAutoReply = 1528;
inline constexpr int kIdShowSetProtocol = 1529;
inline constexpr int kIdShowSetMeaning = 1530;

inline constexpr const char* kShowSetCaption = "配置";

ui::DialogTemplate ShowSetTemplate();

// What a row of the reply list means, for the protocol text as typed:
// "收到命令码 96 时发送右列各行"; XX stands for a text that is not two
// lower-case hexadecimal digits, which never matches a frame.
std::string ReplyRowMeaning(const std::string& protocolText);

class CShowSet : public ui::Window {
 public:
  explicit CShowSet(ProgramState& state);

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  void CopyOne();
  void CopyAll();
  void RemoveOne();
  void RemoveAll();
  void DeleteHistoryLine();
  void ClearHistory();
  void AddReply(const std::string& text);
  // Writes list 1519 into the profile, telling the user when it cannot.
  void StoreHistory();
  void ShowMeaning();

  ProgramState& state_;
};

}  // namespace trainradio
