// Each finding of the doctor, with the command it gives, from what was found.

#include "doctor/doctor_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ports/device_source.h"

namespace trainradio::doctor {
namespace {

using ::testing::HasSubstr;

// Builds the adapter most tests use, a CH340 on /dev/ttyUSB0 parsed from udev-style KEY=value
// lines. Its model name, ID_PATH, by-path link, ch341 driver and 1a86:7523 ids reappear in the
// expected texts and commands below.
ports::SerialDevice Adapter() {
  return ports::DeviceFromProperties(ports::ParseProperties(
      "DEVPATH=/devices/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0\nDEVNAME=/dev/ttyUSB0\nSUBSYSTEM=tty\nID_BUS=usb\n"
      "ID_VENDOR_ID=1a86\nID_MODEL_ID=7523\nID_MODEL_FROM_DATABASE=CH340 serial converter\nID_USB_DRIVER=ch341\n"
      "ID_PATH=pci-0000:00:14.0-usb-0:2:1.0\n"
      "DEVLINKS=/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0 /dev/serial/by-id/usb-1a86_USB_Serial-if00-port0\n"));
}

// Holds parts of a finding to look for rather than whole texts, so the tests pin only the key
// words and commands.
struct Expected {
  Level level;
  std::string text;  // a part of the finding's text
  std::string fix;   // a part of its fix; "" for none at all
};

// The level check streams the finding's text, so a wrong level shows what was found. An empty
// expected fix requires the finding to have no fix at all.
void Check(const Finding& f, const Expected& e) {
  EXPECT_EQ(f.level, e.level) << f.text;
  EXPECT_THAT(f.text, HasSubstr(e.text));
  if (e.fix.empty()) {
    EXPECT_EQ(f.fix, "");
  } else {
    EXPECT_THAT(f.fix, HasSubstr(e.fix));
  }
}

TEST(DoctorChecksTest, AMissingDeviceNamesTheAdaptersPresentAndHowToMapOne) {
  // A target with a COM number (here 2) gets a ports map command for that number using the
  // adapter's by-path link. The /dev/x target, which has no number, gets a doctor --port command
  // instead.
  const DoctorTarget com2{"COM2", "/dev/ttyUSB1", 2};
  Check(PresenceFinding(com2, false, std::nullopt, {Adapter()}),
        {Level::kProblem, "COM2 对应的设备 /dev/ttyUSB1 不存在。现有适配器：/dev/ttyUSB0（CH340 serial converter），USB 口 pci-0000:00:14.0-usb-0:2:1.0",
         "trainradio-cli ports map 2 /dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"});
  Check(PresenceFinding({"/dev/x", "/dev/x", std::nullopt}, false, std::nullopt, {Adapter()}),
        {Level::kProblem, "设备 /dev/x 不存在", "trainradio-cli doctor --port /dev/serial/by-path/"});
  Check(PresenceFinding(com2, false, std::nullopt, {}),
        {Level::kProblem, "没有插入任何 USB 串口适配器", "trainradio-cli ports"});
  // When the device exists and matches an adapter, the finding is OK and carries no fix.
  Check(PresenceFinding({"COM1", "/dev/ttyUSB0", 1}, true, Adapter(), {Adapter()}),
        {Level::kOk, "设备 /dev/ttyUSB0（CH340 serial converter）", ""});
}

TEST(DoctorChecksTest, AnAdapterWithoutItsDriverGetsTheModuleToLoad) {
  // A known CP210x (10c4:ea60) seen at USB port 1-4 without a driver leads to a modprobe of its
  // module.
  const ports::UnboundAdapter unbound{*ports::FindKnownAdapter("10c4", "ea60"), "1-4"};
  Check(DriverFinding(false, std::nullopt, {unbound}),
        {Level::kProblem, "适配器 CP210x（10c4:ea60，USB 口 1-4）已插入，但没有绑定驱动 cp210x", "sudo modprobe cp210x"});
  // Nothing missing and no device found is only information. A bound adapter reports its driver,
  // and an existing device with no matched adapter needs no driver.
  Check(DriverFinding(false, std::nullopt, {}), {Level::kInfo, "没有找到未绑定驱动", ""});
  Check(DriverFinding(true, Adapter(), {}), {Level::kOk, "驱动 ch341 已绑定", ""});
  Check(DriverFinding(true, std::nullopt, {}), {Level::kInfo, "无需驱动", ""});
}

TEST(DoctorChecksTest, PermissionNamesTheGroupToJoinAndThatANewLoginIsNeeded) {
  struct Case {
    const char* name;
    ports::AccessInfo access;
    bool knownAdapter;
    Expected expected;
  };
  // Each case below copies this denied state and changes one field, so each finding is chosen by
  // that field alone: membership after login, an access list for another user, the group lacking
  // read/write, or mayOpen.
  ports::AccessInfo denied;
  denied.user = "wang";
  denied.group = "dialout";
  denied.groupGrantsAccess = true;
  ports::AccessInfo joined = denied;
  joined.inGroupAfterLogin = true;
  ports::AccessInfo seatOnly = denied;
  seatOnly.aclUsers = {"li"};
  ports::AccessInfo closed = denied;
  closed.groupGrantsAccess = false;
  ports::AccessInfo open = denied;
  open.mayOpen = true;
  // Only the access-list case passes knownAdapter as true, and its fix re-triggers udev for tty
  // devices.
  const std::vector<Case> cases = {
      {"not in the group", denied, false,
       {Level::kProblem, "只有 dialout 组的成员可以打开它", "sudo usermod -aG dialout \"$USER\"，然后注销并重新登录"}},
      {"joined, not logged in again", joined, false, {Level::kProblem, "需要重新登录", "newgrp dialout"}},
      {"an access list for the seat's user", seatOnly, true,
       {Level::kProblem, "访问控制列表只允许 li", "sudo udevadm trigger --subsystem-match=tty --action=change"}},
      {"the group may not either", closed, false, {Level::kProblem, "不允许 dialout 组读写", "sudo chmod g+rw /dev/ttyUSB0"}},
      {"may open", open, false, {Level::kOk, "用户 wang 可以读写 /dev/ttyUSB0", ""}},
  };
  for (const Case& c : cases) {
    // Names the failing case, since all cases run through one loop.
    SCOPED_TRACE(c.name);
    Check(PermissionFinding("/dev/ttyUSB0", c.access, c.knownAdapter), c.expected);
  }
}

TEST(DoctorChecksTest, ABusyPortNamesEachHolderWithItsPid) {
  // Holders other than the program's own PID (77) are listed with their PIDs, and the kill command
  // joins those PIDs.
  Check(BusyFinding("/dev/ttyUSB0", {{812, "minicom"}, {900, "screen"}}, 77, 0),
        {Level::kProblem, "/dev/ttyUSB0 正被 minicom（PID 812）、screen（PID 900） 占用", "kill 812 900"});
  // When the only holder is PID 77 itself, the port is reported as opened by this program, with no
  // fix.
  Check(BusyFinding("/dev/ttyUSB0", {{77, "trainradio"}}, 77, 0), {Level::kInfo, "本程序已打开", ""});
  // The last argument counts other users' processes that could not be inspected; they are
  // mentioned, but the finding stays OK.
  Check(BusyFinding("/dev/ttyUSB0", {}, 77, 3), {Level::kOk, "另有 3 个其他用户的进程无法查看", ""});
}

TEST(DoctorChecksTest, ModemManagerIsAProblemOnlyForAnAdapterNothingKeepsFromIt) {
  const std::vector<ports::ProcessRef> running = {{512, "ModemManager"}};
  ports::SerialDevice ignored = Adapter();
  ignored.modemManagerIgnores = true;
  // Only a running ModemManager with an adapter not marked as ignored gives a warning. Its fix is
  // a udev rule built from the adapter's vendor and product ids.
  Check(ModemManagerFinding({}, Adapter()), {Level::kOk, "未运行", ""});
  Check(ModemManagerFinding(running, ignored), {Level::kOk, "ID_MM_DEVICE_IGNORE=1 排除", ""});
  Check(ModemManagerFinding(running, std::nullopt), {Level::kOk, "不会探测此端口", ""});
  Check(ModemManagerFinding(running, Adapter()),
        {Level::kWarning, "ModemManager 正在运行（PID 512）",
         R"(ATTRS{idVendor}=="1a86", ATTRS{idProduct}=="7523", ENV{ID_MM_DEVICE_IGNORE}="1")"});
}

TEST(DoctorChecksTest, TheIdentityOrWhatToCheckWhenNoneAnswered) {
  ProbeResult answered;
  // The type code is printed as hex digits (0x21 as 21), next to the baud that answered.
  answered.radio = RadioIdentity{19200, 0x21, "RM20T", "0810001", "V1.0"};
  answered.silentBauds = {9600};
  Check(IdentityFinding(answered), {Level::kOk, "19200 波特应答：机型 RM20T（代码 21），机器码 0810001，版本 V1.0", ""});
  ProbeResult silent;
  silent.silentBauds = {9600, 19200};
  // With no answer, every baud tried is named along with the read-version bytes sent.
  Check(IdentityFinding(silent), {Level::kProblem, "无应答（以 9600 和 19200 波特发送读版本 96 05 80 99 00 01 8B）", "电台是否通电开机"});
  ProbeResult busy;
  busy.openFailure = OpenFailure::kBusy;
  busy.failureText = "串口设备 /dev/ttyUSB0 正被其他程序占用";
  Check(IdentityFinding(busy), {Level::kProblem, "无法打开串口询问电台：串口设备 /dev/ttyUSB0 正被其他程序占用", ""});
}

TEST(DoctorTargetsTest, AdaptersAndTheComNumbersTheSettingsMapButNoBuiltInPort) {
  ports::SerialDevice builtIn;
  builtIn.devNode = "/dev/ttyS0";
  builtIn.driver = "serial";
  ports::SerialDevice second = Adapter();
  second.devNode = "/dev/ttyUSB1";
  second.byId.clear();
  second.byPath.clear();
  const std::vector<std::pair<std::uint32_t, std::string>> mapping = {
      {1, "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"}, {2, "/tmp/radio-pty"}, {3, "/dev/ttyUSB2"}, {4, "/dev/ttyUSB3"}};
  // Adapters come first, in the given order. A mapped one is labelled by its COM number but points
  // at its device node, and an unmapped one is labelled by its node. /dev/ttyS0 is left out.
  // COM2's path is kept though no adapter has it, while COM3 and COM4 are not listed.
  const std::vector<DoctorTarget> targets = DefaultTargets({Adapter(), second, builtIn}, mapping, {1, 2});
  std::vector<std::string> labels;
  for (const auto& t : targets) labels.push_back(t.label + "=" + t.path);
  EXPECT_EQ(labels, (std::vector<std::string>{"COM1=/dev/ttyUSB0", "/dev/ttyUSB1=/dev/ttyUSB1", "COM2=/tmp/radio-pty"}));
}

TEST(IdentityFromFrameTest, TakesTypeCodeAndVersionFromACheckedAnswerOnly) {
  // 96 LEN 00 9A 00 01, type, machine code (3 bytes), version "V1" ending in zero, check.
  Bytes frame = {0x96, 0x0C, 0x00, 0x9A, 0x00, 0x01, 0x21, 0x0C, 0x5C, 0x11, 'V', '1', 0x00, 0x00};
  // The check byte covers every byte but itself, so it is recomputed after the frame is built and
  // after each edit below.
  frame.back() = ShortFrame::Check(ByteView(frame.data(), frame.size() - 1));
  const auto identity = IdentityFromFrame(frame, 9600);
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->machineCode, "0810001");
  EXPECT_EQ(identity->typeCode, 0x21);
  EXPECT_EQ(identity->typeText, "RM20T数字手持机UHF403~470MHz（列调型）");
  EXPECT_EQ(identity->version, "V1");
  Bytes badCheck = frame;
  // Flipping one bit of the check byte is enough to reject the frame.
  badCheck.back() ^= 1;
  EXPECT_FALSE(IdentityFromFrame(badCheck, 9600));
  Bytes otherAnswer = frame;
  // A changed answer code with a valid check still gives nothing, so a correct check alone is not
  // enough.
  otherAnswer[3] = 0x23;
  otherAnswer.back() = ShortFrame::Check(ByteView(otherAnswer.data(), otherAnswer.size() - 1));
  EXPECT_FALSE(IdentityFromFrame(otherAnswer, 9600));
  Bytes unknownType = frame;
  // A type byte outside the known models still yields an identity, named 未知机型.
  unknownType[6] = 0x15;
  unknownType.back() = ShortFrame::Check(ByteView(unknownType.data(), unknownType.size() - 1));
  EXPECT_EQ(IdentityFromFrame(unknownType, 9600)->typeText, "未知机型");
}

}  // namespace
}  // namespace trainradio::doctor
