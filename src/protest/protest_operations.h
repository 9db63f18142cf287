#pragma once
// The production-test exchanges without a page: each one a chain (or a few in
// a row) on the caller's runner, with the frames, pauses and success texts of
// the production-test page, and a typed result. Used by the test-plan runner
// on the command line, in the window and on a station.
//
// Every function starts its first chain at once and returns true; `done` is
// then called exactly once on the loop thread (it may be called before the
// function returns). False, with nothing sent and `done` not called, when the
// port is closed or the runner busy.

#include <cstdint>
#include <string>

#include "protest/machine_numbering.h"
#include "protest/protest_commands.h"
#include "session/operation.h"

namespace trainradio::protest {

// The radio's 0x9A: type, machine code and version.
struct MachineResult : OpResult {
  MachineInfo info;
};
// 0x95 answered: the five readings as numbers.
struct ReadingsResult : OpResult {
  ReadingValues values;
};

// The test channel as the page shows it when it starts: "4505250" both ways.
SwitchRequest StartTestChannel();

// 0x99 → 0x9A ("读取机型和版本信息成功!"); the result's machineCode is the radio's.
bool ReadMachine(OperationContext& c, Done<MachineResult> done);

// 0x95 → 0x96 ("监测参数读取成功!").
bool ReadReadings(OperationContext& c, Done<ReadingsResult> done);

// To a band point: the band read from the radio (0x9D, as a full read takes
// it), then 0x10 with the point's pair of it; to the test channel: 0x10 with
// `testChannel` and the page's 500 ms for the radio to settle. Then 0x93 at
// the point with low power, as the page's switch reads what the point holds.
// A band whose pair cannot be sent ends the operation refused, naming it.
bool SwitchPoint(OperationContext& c, BandPoint point, const SwitchRequest& testChannel, Done<OpResult> done);

// 0x97 with the mode and on or off ("电台发射打开完成!", "电台发射关闭完成!").
bool Transmitter(OperationContext& c, TransmitMode mode, bool on, Done<OpResult> done);

// The transmitter switched off without waiting for an answer, on the way out
// (a port about to close): the request goes out before the device closes and
// the log says so with `why`. A port already gone cannot carry it: the log
// says to check the radio. False then.
bool TransmitterOff(RadioSession& session, TransmitMode mode, const std::string& why);
// The log line of a port that went away while the transmitter may be on.
inline constexpr const char* kTransmitterLostText = "串口已断开，无法关闭电台发射，请检查电台是否仍在发射！";

// 0xA0 with kFieldStrengthFirstBar, kFieldStrengthFifthBar or kFieldStrengthDefault.
bool SetFieldStrength(OperationContext& c, std::uint8_t selector, Done<OpResult> done);
// 0xA4 with kSquelchPresent or kSquelchDefault.
bool SetSquelch(OperationContext& c, std::uint8_t selector, Done<OpResult> done);

// A whole parameter file to the radio, as `protest write-all` sends it: the
// machine answer, the band and every set read and kept as a backup (in
// c.backups; a backup that cannot be saved ends it kBackupFailed before
// anything is written), then 0x9B and the six 0x91 of the page's full write,
// then everything read back and compared (kDifferent with the differences).
bool WriteParameters(OperationContext& c, const BandCodes& band, const ParameterSets& sets, Done<OpResult> done);

// "初始化机型" without the page: the code claimed in the journal under its lock
// (refusals end kRefused with the journal's text, nothing sent), then 0x9F →
// 0x90 ("初始化机型成功!"), and the claim concluded as it ended. The result's
// machineCode is the new code.
bool InitMachine(OperationContext& c, MachineNumbering& numbering, const NumberingRequest& request,
                 Done<OpResult> done);

}  // namespace trainradio::protest
