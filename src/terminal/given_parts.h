#pragma once
// Which parts of a terminal page's values someone gave since the port was
// opened. A write that would send a part nobody gave (the page's start values,
// the zeros a failed read left behind, another group's channels) asks first.
//
// A part is given by:
// - a read of it whose answer arrived (from the radio), and a write of it that
//   ended well (the radio then holds what the page shows);
// - "打开文件" (the parts the parameter file holds) and "打开备份" (the parts
//   the backup holds);
// - the technician acting on one of its controls: typing, a click, a choice
//   in a list, a spin, a trackbar move.
// It is given no more once a read of it starts (the read resets or replaces
// it, so a read that fails or is cut off before the part's answer leaves it
// not given), and, for what came from a radio, once the port is opened:
// another radio may hang there now. What was loaded or edited stays given.
//
// The parts of a channel group (frequencies, digital flags) and of a dispatch
// channel are given for that group or channel only; a file's dispatch
// parameters name no channel and count for any.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/window.h"

namespace trainradio {

enum class TerminalPart { kCommon, kFrequencies, kFunctions, kManualPower, kIdentity, kDispatch, kKeys };
enum class PartSource { kRadio, kFile, kBackup, kEdited };

class GivenParts {
 public:
  // `index`: the channel group or dispatch channel the values belong to;
  // nullopt for a part without one, or for any.
  void Give(TerminalPart part, PartSource source, std::optional<int> index = std::nullopt);
  void Forget(TerminalPart part);
  // Forgets what came from a radio.
  void PortOpened();
  // True when `part` was given; for `index` (or for any) when it has one.
  bool IsGiven(TerminalPart part, std::optional<int> index = std::nullopt) const;

 private:
  struct Given {
    PartSource source;
    std::optional<int> index;
  };
  std::map<TerminalPart, Given> given_;
};

// The question's first words, which name what it asks.
inline constexpr const char* kUngivenHeading = "以下内容未从电台或文件取得，将按页面当前值写入电台：";

// A part that a write would send although nobody gave it: its label as the
// page names it and a short form of what would go out.
struct UngivenPart {
  std::string label;
  std::string value;
};

// The one question before such a write, naming every part on a line of its own.
std::string UngivenQuestion(const std::vector<UngivenPart>& parts);
// Asks it, with 取消 as the default button. True when `parts` is empty or the
// technician chose 确定; false sends nothing.
bool MaySendUngiven(ui::Window& page, const std::vector<UngivenPart>& parts);

// Numbers in ascending order as ranges: {1, 2, 3, 4, 7} gives "1-4、7".
std::string NumberRanges(const std::vector<int>& numbers);

// What the frequency rows of a group would send, by channel: "全部为 0",
// "信道 1-4 有频率，5-16 为 0". `channels[i]` is the number of row i, whose
// transmit and receive texts are `transmit[i]` and `receive[i]`; an empty
// text is a channel left unprogrammed.
std::string FrequenciesValue(const std::vector<int>& channels, const std::vector<std::string>& transmit,
                             const std::vector<std::string>& receive);
// Which of `channels` are checked: "全部勾选", "全部不勾选" or "信道 1-4 勾选，其余不勾选".
std::string CheckedValue(const std::vector<int>& channels, const std::vector<bool>& checked);
// A text as the question shows it: "空" for none, cut after a few characters.
std::string ShortForm(const std::string& text);

}  // namespace trainradio
