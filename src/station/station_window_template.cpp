/*
 * Builds the dialog template of the multi-station window: a strip of job controls across the top
 * and, below it, a grid of identical tiles, four to a row, one per station. StationWindowTemplate
 * sizes the window from the tile count, fills in the fixed controls, then calls AddTile once per
 * tile. AddTile appends that tile's eight controls, with ids from TileId, so each part of a tile
 * can be found from its tile number.
 */
#include "station/station_window_template.h"

#include <algorithm>

namespace trainradio::station {
namespace {

constexpr int kColumns = 4;
constexpr int kTileWidth = 160;
constexpr int kTileHeight = 104;
constexpr int kTilesTop = 62;
constexpr int kMargin = 7;
constexpr int kControlsWidth = 441;

void AddTile(ui::DialogTemplate& t, int tile) {
  using ui::ControlKind;
  namespace style = ui::style;
  // Tiles step by their size plus a 4-unit gap; tile 5 sits in column 1, row 1, at x = 7 + 164 =
  // 171 and y = 62 + 108 = 170.
  const int x = kMargin + (tile % kColumns) * (kTileWidth + 4);
  const int y = kTilesTop + (tile / kColumns) * (kTileHeight + 4);
  const int w = kTileWidth;
  const std::vector<ui::ControlTemplate> controls = {
      {TileId(tile, kTileBox), ControlKind::kGroupBox, "工位 " + std::to_string(tile + 1), {x, y, w, kTileHeight}},
      {TileId(tile, kTilePort), ControlKind::kLabel, "", {x + 6, y + 11, w - 52, 9}},
      {TileId(tile, kTileStart), ControlKind::kButton, "开始", {x + w - 42, y + 9, 36, 14}},
      {TileId(tile, kTileAdapter), ControlKind::kLabel, "", {x + 6, y + 22, w - 12, 9}},
      {TileId(tile, kTileCode), ControlKind::kLabel, "机器码: -", {x + 6, y + 33, w - 12, 9}},
      {TileId(tile, kTileProgress), ControlKind::kLabel, kReadyText, {x + 6, y + 44, w - 12, 9}},
      {TileId(tile, kTileResult), ControlKind::kLabel, "", {x + 6, y + 55, w - 12, 22}, style::kCenter | style::kLargeText},
      {TileId(tile, kTileReason), ControlKind::kLabel, "", {x + 6, y + 79, w - 12, 22}},
  };
  t.controls.insert(t.controls.end(), controls.begin(), controls.end());
}

}  // namespace

ui::DialogTemplate StationWindowTemplate(int tiles) {
  using ui::ControlKind;
  namespace style = ui::style;
  ui::DialogTemplate t;
  t.id = kStationWindowId;
  t.caption = kStationCaption;
  // Columns stop at four and rows round up, with at least one of each, so a zero or negative count
  // still gives a one-tile-sized window, just with no tiles; 6 tiles give 4 columns and 2 rows.
  const int columns = std::clamp(tiles, 1, kColumns);
  const int rows = std::max(1, (tiles + kColumns - 1) / kColumns);
  // Never narrower than the job's controls above the tiles.
  t.width = std::max(2 * kMargin + columns * (kTileWidth + 4) - 4, kControlsWidth);
  // Width for 4 columns is 14 + 656 - 4 = 666; for 1 or 2 columns the sum (174, 338) falls below
  // 441, so the controls' width is used. Height for 6 tiles is 62 + 2 × 108 + 3 = 281.
  t.height = kTilesTop + rows * (kTileHeight + 4) + 3;
  t.kind = ui::DialogKind::kPopup;
  t.minimizeBox = true;
  // The width must be set before this list, because the notice label takes the window width less
  // both margins.
  t.controls = {
      {ui::kIdStatic, ControlKind::kLabel, "任务:", {kMargin, 9, 24, 9}},
      {kIdStationJob, ControlKind::kDropDownList, "", {33, 7, 92, 80}, style::kNone,
       {kJobTerminalWrite, kJobProtestWrite, kJobInit, kJobPlan}},
      {ui::kIdStatic, ControlKind::kLabel, "文件:", {132, 9, 40, 9}},
      {kIdStationFile, ControlKind::kEdit, "", {174, 7, 150, 14}},
      {kIdStationBrowse, ControlKind::kButton, "浏览...", {328, 7, 40, 14}},
      {ui::kIdStatic, ControlKind::kLabel, "年份:", {kMargin, 27, 24, 9}},
      {kIdStationYear, ControlKind::kEdit, "", {33, 25, 22, 14}, style::kNumber, {}, 0, 2},
      {ui::kIdStatic, ControlKind::kLabel, "批次:", {62, 27, 24, 9}},
      {kIdStationBatch, ControlKind::kEdit, "", {88, 25, 16, 14}, style::kNumber, {}, 0, 1},
      {ui::kIdStatic, ControlKind::kLabel, "机型:", {112, 27, 24, 9}},
      {kIdStationType, ControlKind::kDropDownList, "", {138, 25, 140, 120}},
      {kIdStationStartAll, ControlKind::kButton, "全部开始", {286, 25, 48, 14}},
      {kIdStationStop, ControlKind::kButton, "停止", {338, 25, 40, 14}},
      {kIdStationAutoStart, ControlKind::kCheckBox, "自动开始", {384, 26, 50, 12}, style::kAutoCheck},
      {kIdStationNotice, ControlKind::kLabel, "", {kMargin, 45, t.width - 2 * kMargin, 14}},
  };
  for (int i = 0; i < tiles; ++i) AddTile(t, i);
  return t;
}

}  // namespace trainradio::station
