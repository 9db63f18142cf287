#pragma once
// The station window's resources: its template for a number of tiles, its
// control ids and texts.

#include "ui/dialog_template.h"

namespace trainradio::station {

inline constexpr int kStationWindowId = 190;

inline constexpr int kIdStationJob = 4001;
inline constexpr int kIdStationFile = 4002;
inline constexpr int kIdStationBrowse = 4003;
inline constexpr int kIdStationYear = 4004;
inline constexpr int kIdStationBatch = 4005;
inline constexpr int kIdStationType = 4006;
inline constexpr int kIdStationStartAll = 4007;
inline constexpr int kIdStationStop = 4008;
inline constexpr int kIdStationAutoStart = 4009;
inline constexpr int kIdStationNotice = 4010;

// Each tile's controls: kIdTileBase + tile * kTileIdStride + the part.
inline constexpr int kIdTileBase = 4100;
inline constexpr int kTileIdStride = 10;
enum TilePart { kTileBox, kTilePort, kTileAdapter, kTileCode, kTileProgress, kTileResult, kTileReason, kTileStart };
constexpr int TileId(int tile, TilePart part) { return kIdTileBase + tile * kTileIdStride + part; }

inline constexpr const char* kStationCaption = "多台工位";
// The jobs in the list, in its order.
inline constexpr const char* kJobTerminalWrite = "写终端参数文件";
inline constexpr const char* kJobProtestWrite = "写生产测试参数文件";
inline constexpr const char* kJobInit = "初始化机型";
inline constexpr const char* kJobPlan = "按计划测试";
inline constexpr const char* kPassedText = "通过";
inline constexpr const char* kFailedText = "失败";
inline constexpr const char* kReadyText = "就绪";
inline constexpr const char* kNextRadioText = "等待下一台电台";
inline constexpr const char* kNoStartAfterStopText = "停止后不再开始";

// `tiles` tiles, four to a row.
ui::DialogTemplate StationWindowTemplate(int tiles);

}  // namespace trainradio::station
