#pragma once
// "按计划测试": the test plan chosen, its run's steps and measurements, and the
// radio's verdict in large letters.

#include <cstdint>

#include "ui/dialog_template.h"

namespace trainradio::protest {

inline constexpr int kPlanRunDialogId = 152;
inline constexpr int kIdPlanPathEdit = 2501;
inline constexpr int kIdPlanChooseButton = 2502;
inline constexpr int kIdPlanNameLabel = 2503;
inline constexpr int kIdPlanStartButton = 2504;
inline constexpr int kIdPlanCloseButton = 2505;
inline constexpr int kIdPlanResultList = 2506;
inline constexpr int kIdPlanVerdictLabel = 2507;
inline constexpr int kIdPlanReasonEdit = 2508;

inline constexpr const char* kPlanRunCaption = "按计划测试";
inline constexpr const char* kPlanRunningText = "测试中…";
inline constexpr const char* kNoPlanText = "未选择测试计划";

// The verdict's colours (0x00BBGGRR): green for a good radio, red for a bad one.
inline constexpr std::uint32_t kPassColour = 0x00008000;
inline constexpr std::uint32_t kFailColour = 0x000000D0;

ui::DialogTemplate PlanRunDialogTemplate();

}  // namespace trainradio::protest
