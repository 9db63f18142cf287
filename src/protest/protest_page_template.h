/*
 * Declares the production-test page's template id, control ids, the tables that tie controls to
 * data order, and the page's fixed texts and colours. kBandEditIds follows wire order and is
 * indexed alongside kBandLabels, while kParameterControls follows kParameterFields and pairs each
 * edit with its up-down. kSendingControlIds lists what the page locks while an exchange runs, and
 * ProTestPageTemplate builds the page from these ids.
 */
#pragma once
// The production-test page's resources: its template, control ids, control tables and texts.

#include <array>
#include <cstdint>

#include "protest/protest_commands.h"
#include "ui/dialog_template.h"

namespace trainradio::protest {

// The id ProTestPageTemplate gives the page's template.
inline constexpr int kProTestTemplateId = 150;

// Control ids.
inline constexpr int kIdMachineTypeLabel = 1403;
inline constexpr int kIdOpenFileButton = 2088;
// The save button is not in kSendingControlIds, while the open button is, so saving stays possible
// during an exchange.
inline constexpr int kIdSaveFileButton = 2089;
// Not in kSendingControlIds either.
inline constexpr int kIdPlanRunButton = 2090;  // "按计划测试"
// Created disabled by the template.
inline constexpr int kIdFileMarkCheck = 1434;
inline constexpr int kIdLowLabel = 1160;
inline constexpr int kIdLowTransmitEdit = 2104;
inline constexpr int kIdLowReceiveEdit = 2105;
inline constexpr int kIdLowSwitchButton = 1118;
inline constexpr int kIdMidLabel = 1158;
inline constexpr int kIdMidTransmitEdit = 2106;
inline constexpr int kIdMidReceiveEdit = 2107;
inline constexpr int kIdMidSwitchButton = 1119;
inline constexpr int kIdHighLabel = 1157;
inline constexpr int kIdHighTransmitEdit = 2108;
inline constexpr int kIdHighReceiveEdit = 2109;
inline constexpr int kIdHighSwitchButton = 1120;
inline constexpr int kIdDefaultLabel = 1181;
// The default pair has no switch button.
inline constexpr int kIdDefaultTransmitEdit = 1172;
inline constexpr int kIdDefaultReceiveEdit = 1179;
inline constexpr int kIdTestLabel = 1161;
inline constexpr int kIdTestTransmitEdit = 1114;
inline constexpr int kIdTestReceiveEdit = 1115;
inline constexpr int kIdTestSwitchButton = 1123;
inline constexpr int kIdReadBandButton = 1116;
inline constexpr int kIdWriteBandButton = 1117;
inline constexpr int kIdReadAllButton = 1671;
inline constexpr int kIdWriteAllButton = 1672;

// The machine type list and the year, batch, sequence and range edits are not locked during an
// exchange; only the set-range and initialise buttons are.
inline constexpr int kIdMachineTypeList = 1145;
inline constexpr int kIdYearEdit = 1129;
inline constexpr int kIdBatchEdit = 1146;
inline constexpr int kIdSequenceEdit = 1174;
inline constexpr int kIdRangeStartEdit = 1175;
inline constexpr int kIdRangeEndEdit = 1176;
inline constexpr int kIdSetRangeButton = 1177;
inline constexpr int kIdMachineCodeEdit = 1178;
inline constexpr int kIdInitMachineButton = 1152;

inline constexpr int kIdDigital1Radio = 1147;
inline constexpr int kIdDigital2Radio = 1148;
inline constexpr int kIdAnalogueRadio = 1149;
inline constexpr int kIdTransmitOnButton = 1154;
inline constexpr int kIdTransmitOffButton = 1155;

inline constexpr int kIdLowPowerRadio = 1669;
inline constexpr int kIdHighPowerRadio = 1670;

// Each parameter has an edit and an up-down; only the up-downs are in kSendingControlIds, so the
// edits stay editable during an exchange.
inline constexpr int kIdPowerControlEdit = 1128;
inline constexpr int kIdPowerControlSpin = 1130;
inline constexpr int kIdDigitalDeviationEdit = 1131;
inline constexpr int kIdDigitalDeviationSpin = 1132;
inline constexpr int kIdPromptVolumeEdit = 1133;
inline constexpr int kIdPromptVolumeSpin = 1134;
inline constexpr int kIdAnalogueDeviationEdit = 1135;
inline constexpr int kIdAnalogueDeviationSpin = 1136;
inline constexpr int kIdBalancedModulationEdit = 1137;
inline constexpr int kIdBalancedModulationSpin = 1138;
inline constexpr int kIdSensitivityEdit = 1139;
inline constexpr int kIdSensitivitySpin = 1140;
inline constexpr int kIdFrequencyAdjustEdit = 1143;
inline constexpr int kIdFrequencyAdjustSpin = 1144;
inline constexpr int kIdReadBasicButton = 1153;
inline constexpr int kIdWriteBasicButton = 1151;

// Empty labels that ShowReadings fills through kReadingEdits.
inline constexpr int kIdFieldStrengthReading = 1162;
inline constexpr int kIdSupplyReading = 1163;
inline constexpr int kIdDataQualityReading = 1164;
inline constexpr int kIdSquelchReading = 1168;
inline constexpr int kIdStandingWaveReading = 1171;
inline constexpr int kIdReadReadingsButton = 1150;
inline constexpr int kIdOnAirLabel = 1701;  // shown while the transmitter may be on

inline constexpr int kIdSquelchButton = 1167;
inline constexpr int kIdSquelchDefaultButton = 1170;
inline constexpr int kIdFirstBarButton = 1165;
inline constexpr int kIdFifthBarButton = 1166;
inline constexpr int kIdDefaultFieldButton = 1169;

// Edits of the band frequencies, in wire order.
inline constexpr std::array<int, kBandCount> kBandEditIds{
    kIdLowTransmitEdit, kIdLowReceiveEdit, kIdMidTransmitEdit, kIdMidReceiveEdit,
    kIdHighTransmitEdit, kIdHighReceiveEdit, kIdDefaultTransmitEdit, kIdDefaultReceiveEdit};

// Edit and up-down of each parameter, in kParameterFields order.
struct ParameterControl {
  // Ids of the parameter's edit and of its up-down.
  int edit;
  int spin;
};
// Data order, which differs from the layout: prompt volume is second here but the third row of the
// left column on the page.
inline constexpr std::array<ParameterControl, kFieldCount> kParameterControls{{
    {kIdPowerControlEdit, kIdPowerControlSpin},
    {kIdPromptVolumeEdit, kIdPromptVolumeSpin},
    {kIdBalancedModulationEdit, kIdBalancedModulationSpin},
    {kIdDigitalDeviationEdit, kIdDigitalDeviationSpin},
    {kIdAnalogueDeviationEdit, kIdAnalogueDeviationSpin},
    {kIdSensitivityEdit, kIdSensitivitySpin},
    {kIdFrequencyAdjustEdit, kIdFrequencyAdjustSpin},
}};

// The controls that act on the radio or on what is sent to it; locked while an
// exchange runs.
inline constexpr std::array<int, 33> kSendingControlIds{
    kIdLowSwitchButton, kIdMidSwitchButton, kIdHighSwitchButton, kIdTestSwitchButton, kIdReadBandButton,
    kIdWriteBandButton, kIdReadAllButton, kIdWriteAllButton, kIdOpenFileButton, kIdInitMachineButton,
    kIdDigital1Radio, kIdDigital2Radio, kIdAnalogueRadio, kIdTransmitOnButton, kIdTransmitOffButton,
    kIdLowPowerRadio, kIdHighPowerRadio, kIdPowerControlSpin, kIdDigitalDeviationSpin, kIdPromptVolumeSpin,
    kIdAnalogueDeviationSpin, kIdBalancedModulationSpin, kIdSensitivitySpin, kIdFrequencyAdjustSpin,
    kIdReadBasicButton, kIdWriteBasicButton, kIdReadReadingsButton, kIdSquelchButton, kIdSquelchDefaultButton,
    kIdFirstBarButton, kIdFifthBarButton, kIdDefaultFieldButton, kIdSetRangeButton};

// Initial text of the machine type label in the template.
inline constexpr const char* kNoMachineTypeText = "当前未选择机器类型";
// Text of the on-air label, which the template creates hidden and SetOnAir shows.
inline constexpr const char* kOnAirText = "发射中";
inline constexpr std::uint32_t kHighlightColor = 0x00FF0000;  // pure blue as 0x00BBGGRR
inline constexpr std::uint32_t kOnAirColor = 0x000000FF;      // pure red

// Builds the page's template from these ids and the row tables in protest_page_template.cpp.
ui::DialogTemplate ProTestPageTemplate();

}  // namespace trainradio::protest
