#pragma once
// Dialogs described as data: every control with its id, kind, text, rectangle in
// dialog units, style and items. A host turns a template into real widgets.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/geometry.h"

namespace trainradio::ui {

inline constexpr int kIdStatic = -1;  // labels and group boxes without an id
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

enum class ControlKind {
  kButton,
  kDefaultButton,
  kLabel,
  kGroupBox,
  kEdit,
  kCheckBox,
  kRadioButton,
  kDropDownList,   // combo box without edit field
  kComboBox,       // combo box with an edit field
  kListBox,
  kSpin,           // up-down control, bound to a buddy edit
  kTrackBar,
  kTab,
  kStatusBar,
  kIcon,
};

// Style bits; a kind ignores the bits that make no sense for it.
namespace style {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kHidden = 1u << 0;
inline constexpr std::uint32_t kDisabled = 1u << 1;
inline constexpr std::uint32_t kGroup = 1u << 2;        // first control of a radio group
inline constexpr std::uint32_t kReadOnly = 1u << 3;     // edit
inline constexpr std::uint32_t kNumber = 1u << 4;       // edit: digits only when typed
inline constexpr std::uint32_t kCenter = 1u << 5;       // edit, label: centred text
inline constexpr std::uint32_t kRight = 1u << 6;        // label: right-aligned text
inline constexpr std::uint32_t kMultiLine = 1u << 7;    // edit
inline constexpr std::uint32_t kPassword = 1u << 8;     // edit: masked entry
inline constexpr std::uint32_t kVScroll = 1u << 9;      // edit, list box
inline constexpr std::uint32_t kHScroll = 1u << 10;     // list box, edit
inline constexpr std::uint32_t kWantReturn = 1u << 11;  // multi-line edit: Enter makes a new line
inline constexpr std::uint32_t kWrap = 1u << 12;        // spin: wraps at its ends
inline constexpr std::uint32_t kSetBuddyInt = 1u << 13; // spin: writes its position into the buddy
inline constexpr std::uint32_t kNoTicks = 1u << 14;     // trackbar
inline constexpr std::uint32_t kToolTips = 1u << 15;    // trackbar: position in a tooltip
inline constexpr std::uint32_t kAutoCheck = 1u << 16;   // check/radio toggles itself on click
inline constexpr std::uint32_t kSort = 1u << 17;        // list and combo boxes
inline constexpr std::uint32_t kUpperCase = 1u << 18;   // edit
}  // namespace style

struct ControlTemplate {
  int id = kIdStatic;
  ControlKind kind = ControlKind::kLabel;
  std::string text;                 // caption, label text or initial edit text (UTF-8)
  Rect rect;                        // dialog units
  std::uint32_t style = style::kNone;
  std::vector<std::string> items;   // list, combo and tab items
  int buddy = 0;                    // spin: the edit it belongs to
  int limit = 0;                    // edit: at most this many bytes (GBK); 0 for none
};

struct MenuItem {
  int id = 0;                       // 0 with empty text: separator
  std::string text;
  bool checkable = false;           // shows a check mark that choosing it toggles
};

struct MenuPopup {
  std::string text;
  std::vector<MenuItem> items;
};

enum class DialogKind {
  kPopup,  // top-level window with caption and frame
  kChild,  // page inside another window, no frame
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int width = 0;   // dialog units
  int height = 0;  // dialog units
  DialogKind kind = DialogKind::kPopup;
  std::vector<ControlTemplate> controls;
  std::vector<MenuPopup> menu;
  bool minimizeBox = false;
};

}  // namespace trainradio::ui
