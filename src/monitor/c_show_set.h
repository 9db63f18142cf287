#pragma once
// The auto-reply configuration: picks texts from the send history into the
// reply list, switches the automatic reply on and names its protocol byte.
// Every change takes effect at once; the dialog keeps nothing of its own.

#include <cstdint>
#include <optional>
#include <string>

#include "exchange/program_state.h"
#include "monitor/c_show_set_template.h"
#include "ui/window.h"

namespace trainradio {

// The frame code (byte 3) a protocol text makes the automatic reply answer:
// two hexadecimal digits in either case, blanks around them ignored; nullopt
// for any other text, and for 80 and 81, which are never answered.
std::optional<std::uint8_t> ReplyTriggerCode(const std::string& protocolText);

// What a row of the reply list means for the protocol text as typed
// ("收到协议号 9D 时发送右列各行"), or why the text makes no reply.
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
