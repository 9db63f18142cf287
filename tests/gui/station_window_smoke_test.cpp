// The station window with eight tiles through the Qt host: ready, running,
// passed and failed tiles side by side, with long socket names and reasons.
// Program headers come before Qt's (its "slots" macro).
#include "station/station_window.h"
#include "support/fake_link.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gui/qt_host.h"
#include "gui_test_support.h"

namespace trainradio::gui::testing {
namespace {

using station::TileId;

// Eight tiles in four states: 0, 1, 3 and 4 passed, 2 failed, 5 running, and 6 and 7 left as
// created; state comes from the RenderTest fixture.
TEST_F(RenderTest, StationWindowWithEightTiles) {
  trainradio::testing::TempDir temp;
  const UserSettings settings(temp.path());
  std::vector<cli::StationSlot> slots;
  for (int i = 0; i < 8; ++i) {
    // Long by-path names that differ only in the port number, so the tile labels are tested with
    // their longest texts.
    const std::string socket = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1." + std::to_string(i + 1) + ":1.0-port0";
    slots.push_back({socket, socket, "/dev/ttyUSB" + std::to_string(i), socket});
  }
  station::StationWindow window(state, settings, std::move(slots), nullptr);
  window.Create(nullptr);
  for (int i = 0; i < 6; ++i) window.SetText(TileId(i, station::kTileCode), "机器码: 261010" + std::to_string(i));
  for (int i : {0, 1, 3, 4}) {
    window.SetText(TileId(i, station::kTileResult), station::kPassedText);
    // By the colour-reference rule tested in view_rules_test, 0x00008000 is green 0x80; the
    // 0x000000C0 below is red 0xC0.
    window.SetTextColor(TileId(i, station::kTileResult), 0x00008000);
    window.SetText(TileId(i, station::kTileProgress), "完成，用时 38 秒");
    window.SetText(TileId(i, station::kTileReason), "写后校验通过：写入的参数与读回的一致");
  }
  window.SetText(TileId(2, station::kTileResult), station::kFailedText);
  window.SetTextColor(TileId(2, station::kTileResult), 0x000000C0);
  window.SetText(TileId(2, station::kTileProgress), "结束，用时 12 秒");
  window.SetText(TileId(2, station::kTileReason), "操作失败！请检查设备连接是否正常？（电台无应答，已重试 3 次）");
  window.SetText(TileId(5, station::kTileProgress), "进行中 124 步（停止后不再开始）");
  window.SetText(TileId(5, station::kTileReason), "写入基本信息（第 3 组，共 8 组）");
  window.SetText(station::kIdStationNotice, "已停止：正在进行的 1 台做完为止（写入不中途切断），之后不再开始");
  window.Show(true);
  EXPECT_FALSE(SaveScreenshot(window, "station_window_190").empty());
  // Even with the longest reasons and notice, no text may be clipped.
  EXPECT_THAT(ClippedTexts(window), ::testing::IsEmpty());
}

// Two slots: the job's controls keep their room above the tiles.
TEST_F(RenderTest, StationWindowWithTwoTiles) {
  trainradio::testing::TempDir temp;
  const UserSettings settings(temp.path());
  // Two slots without a by-path name, the fourth field left empty.
  std::vector<cli::StationSlot> slots = {{"3", "COM3", "/dev/ttyUSB2", std::nullopt},
                                         {"4", "COM4", "/dev/ttyUSB3", std::nullopt}};
  station::StationWindow window(state, settings, std::move(slots), nullptr);
  window.Create(nullptr);
  // Item 2 of the job list is chosen before the check, and the test expects the type control to be
  // enabled then.
  window.SelectItem(station::kIdStationJob, 2);
  EXPECT_TRUE(window.IsEnabled(station::kIdStationType));
  window.Show(true);
  EXPECT_FALSE(SaveScreenshot(window, "station_window_190_two").empty());
  // The layout for two tiles must also show every text whole.
  EXPECT_THAT(ClippedTexts(window), ::testing::IsEmpty());
}

}  // namespace
}  // namespace trainradio::gui::testing
