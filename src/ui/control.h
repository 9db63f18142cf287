#pragma once
// Live state of one control of a window.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/chart_model.h"
#include "ui/dialog_template.h"

namespace trainradio::ui {

struct TabColors {
  std::optional<std::uint32_t> selected;  // 0x00BBGGRR like the platform's colour values
  std::optional<std::uint32_t> disabled;
  std::optional<std::uint32_t> normal;
  std::optional<std::uint32_t> hot;
};

struct Control {
  ControlTemplate tpl;
  std::string text;                     // caption or edit text (UTF-8)
  bool enabled = true;
  bool visible = true;
  bool readOnly = false;
  int check = 0;                        // check and radio buttons: 0 or 1
  std::vector<std::string> items;       // list, combo, tab items
  std::vector<bool> itemEnabled;        // tab: enabled flags, drawn grey when false
  int curSel = -1;                      // list, combo, tab selection
  int rangeMin = 0;                     // spin, trackbar
  int rangeMax = 100;
  int pos = 0;
  int limit = 0;                        // edit: typing limit in GBK bytes; 0 = none
  int horizontalExtent = 0;             // list box: scroll width in pixels
  std::optional<std::uint32_t> textColor;  // 0x00BBGGRR
  TabColors tabColors;                  // tab control
  std::vector<int> statusEdges;         // status bar: right edge of each part (-1: window edge)
  std::vector<std::string> statusTexts; // status bar: text of each part
  std::string toolTip;
  std::vector<MenuItem> contextMenu;    // multi-line edit: extra context-menu items, live
  ChartModel chart;                     // chart: what it draws
};

}  // namespace trainradio::ui
