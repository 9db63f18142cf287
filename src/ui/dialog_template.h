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
  kChart,          // a chart drawn from its ChartModel; pointing at a point shows its label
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
// Multi-line edit: plain Enter raises Notify::kReturn instead of making a new
// line; Shift+Enter makes the new line.
inline constexpr std::uint32_t kReturnNotifies = 1u << 19;
// In a resizable window: the control grows with the client area's width or
// height, or moves with its right or bottom edge. Without these it keeps its
// place and size from the top-left corner.
inline constexpr std::uint32_t kGrowWidth = 1u << 20;
inline constexpr std::uint32_t kGrowHeight = 1u << 21;
inline constexpr std::uint32_t kFollowRight = 1u << 22;
inline constexpr std::uint32_t kFollowBottom = 1u << 23;
// Label: a verdict to be read from across the bench, bold, three times the
// dialog font, centred in its height too.
inline constexpr std::uint32_t kLarge = 1u << 24;
// Label: a result in a tile, bold, twice the dialog font.
inline constexpr std::uint32_t kLargeText = 1u << 25;
}  // namespace style

struct MenuItem {
  int id = 0;                       // 0 with empty text: separator
  std::string text;
  // Shows a check mark while checked. A menu-bar item toggles it before its
  // command runs; a context-menu item's window sets it (SetMenuCheck).
  bool checkable = false;
  bool checked = false;
};

struct ControlTemplate {
  int id = kIdStatic;
  ControlKind kind = ControlKind::kLabel;
  std::string text;                 // caption, label text or initial edit text (UTF-8)
  Rect rect;                        // dialog units
  std::uint32_t style = style::kNone;
  std::vector<std::string> items;   // list, combo and tab items
  int buddy = 0;                    // spin: the edit it belongs to
  int limit = 0;                    // edit: at most this many bytes (GBK); 0 for none
  // Multi-line edit: items added below the editor's own ones in its context menu.
  std::vector<MenuItem> contextMenu;
  // Button: keys that press it while it is shown and enabled ("Ctrl+R"); "" for none.
  std::string shortcut;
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
  // The user may resize the window; never below its template size.
  bool resizable = false;
};

// Gives the keys `keys` to the button `id` of `tpl`: the keys every page uses
// for its read, write, open and save.
void SetShortcut(DialogTemplate& tpl, int id, const std::string& keys);
inline constexpr const char* kReadKeys = "Ctrl+R";
inline constexpr const char* kWriteKeys = "Ctrl+W";
inline constexpr const char* kOpenKeys = "Ctrl+O";
inline constexpr const char* kSaveKeys = "Ctrl+S";

// Where a control of a resizable window sits in a client area of `client`
// pixels, given its rectangle `designed` in pixels for the template's own
// client size `designClient`, after its grow and follow style bits.
Rect AnchoredRect(const Rect& designed, std::uint32_t styleBits, Size designClient, Size client);

}  // namespace trainradio::ui
