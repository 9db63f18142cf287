/*
 * Turns the facts gathered about one port into the doctor's findings, one function per check, each
 * returning a Finding with its check key, level, text and an optional fix command. None of the
 * functions gathers anything itself. Presence, driver, permission, busy, ModemManager and identity
 * each take only the listing, access, process or probe data they judge, so they can be called with
 * recorded inputs. Each starts from an ok finding and raises the level only on the branch that
 * found something, returning as soon as that branch's text and fix are complete. Two helpers build
 * the shared wording for an adapter and for a list of baud rates.
 */
#include "doctor/doctor_checks.h"

#include <cstdio>

namespace trainradio::doctor {
namespace {

// Starts from the device node and adds the model in full-width brackets, the USB socket and the
// first by-path alias, each only when known. For example, node /dev/ttyUSB0 with model X and no
// socket or alias gives "/dev/ttyUSB0（X）".
std::string AdapterLine(const ports::SerialDevice& d) {
  std::string line = d.devNode;
  if (const std::string model = d.ModelText(); !model.empty()) line += "（" + model + "）";
  if (!d.socket.empty()) line += "，USB 口 " + d.socket;
  if (!d.byPath.empty()) line += "，" + d.byPath.front();
  return line;
}

// Puts " 和 " only between entries: {9600, 19200} gives "9600 和 19200", and an empty list gives "".
std::string BaudList(const std::vector<std::uint32_t>& bauds) {
  std::string text;
  for (const std::uint32_t b : bauds) text += (text.empty() ? "" : " 和 ") + std::to_string(b);
  return text;
}

}  // namespace

// Only a missing device is a problem. The fix always points at the first USB adapter in the
// listing: a COM target gets a map command for its COM number, and a path target gets a doctor
// command on that adapter's stable name. Non-USB entries in `present` are never offered.
Finding PresenceFinding(const DoctorTarget& target, bool exists, const std::optional<ports::SerialDevice>& device,
                        const std::vector<ports::SerialDevice>& present) {
  Finding f{"present", Level::kOk, "", ""};
  if (exists) {
    f.text = "设备 " + (device ? AdapterLine(*device) : target.path) + " 存在";
    return f;
  }
  f.level = Level::kProblem;
  f.text = (target.com ? "COM" + std::to_string(*target.com) + " 对应的" : std::string()) + "设备 " + target.path +
           " 不存在。";
  std::vector<const ports::SerialDevice*> usb;
  for (const auto& d : present) {
    if (d.usb) usb.push_back(&d);
  }
  if (usb.empty()) {
    f.text += "没有插入任何 USB 串口适配器。";
    f.fix = "插入适配器后运行 trainradio-cli ports 查看它的名称";
    return f;
  }
  f.text += "现有适配器：";
  // Adapters are separated by a full-width semicolon, with none before the first.
  for (std::size_t i = 0; i < usb.size(); ++i) f.text += (i ? "；" : "") + AdapterLine(*usb[i]);
  f.fix = target.com ? "trainradio-cli ports map " + std::to_string(*target.com) + " " + usb.front()->StableName()
                     : "trainradio-cli doctor --port " + usb.front()->StableName();
  return f;
}

// When the device exists, a bound driver is ok and no driver is only info. When it does not exist,
// only the first unbound adapter is reported, with a modprobe of its module as the fix.
Finding DriverFinding(bool exists, const std::optional<ports::SerialDevice>& device,
                      const std::vector<ports::UnboundAdapter>& unbound) {
  Finding f{"driver", Level::kOk, "", ""};
  if (exists) {
    if (device && !device->driver.empty()) {
      f.text = "驱动 " + device->driver + " 已绑定";
    } else {
      f.level = Level::kInfo;
      f.text = "不是 USB 或板载串口（例如伪终端），无需驱动";
    }
    return f;
  }
  if (unbound.empty()) {
    f.level = Level::kInfo;
    f.text = "没有找到未绑定驱动的串口适配器";
    return f;
  }
  f.level = Level::kProblem;
  const ports::UnboundAdapter& a = unbound.front();
  f.text = std::string("适配器 ") + a.adapter.chip + "（" + a.adapter.vendorId + ":" + a.adapter.modelId +
           "，USB 口 " + a.socket + "）已插入，但没有绑定驱动 " + a.adapter.module;
  f.fix = std::string("sudo modprobe ") + a.adapter.module;
  return f;
}

// Reasons are weighed in order. A group joined after this login started returns at once with a
// re-login fix. Otherwise the ACL note comes first, then either joining the group or widening the
// group's mode, and for a known adapter a udev alternative is appended to whichever fix was
// chosen.
Finding PermissionFinding(const std::string& path, const ports::AccessInfo& access, bool knownAdapter) {
  Finding f{"permission", Level::kOk, "", ""};
  if (access.mayOpen) {
    f.text = "用户 " + access.user + " 可以读写 " + path;
    return f;
  }
  f.level = Level::kProblem;
  f.text = "用户 " + access.user + " 不能读写 " + path + "。";
  if (access.inGroupAfterLogin) {
    f.text += "用户已加入 " + access.group + " 组，但本次登录是在加入之前开始的：需要重新登录。";
    f.fix = "注销并重新登录（当前终端里可先运行 newgrp " + access.group + "）";
    return f;
  }
  if (!access.aclUsers.empty()) {
    std::string users;
    for (const auto& u : access.aclUsers) users += (users.empty() ? "" : "、") + u;
    f.text += "访问控制列表只允许 " + users + "（在本机桌面登录的用户）。";
  }
  if (access.groupGrantsAccess) {
    f.text += "只有 " + access.group + " 组的成员可以打开它。";
    f.fix = "sudo usermod -aG " + access.group + " \"$USER\"，然后注销并重新登录";
  } else {
    f.text += "设备的权限不允许 " + access.group + " 组读写。";
    f.fix = "sudo chmod g+rw " + path;
  }
  if (knownAdapter) {
    f.fix += "；或安装 trainradio 软件包（含 udev 规则）后运行 sudo udevadm trigger --subsystem-match=tty --action=change";
  }
  return f;
}

// Holders are split into this program's own pid and the rest. Any other holder makes a problem
// regardless of the own pid, and the fix kills exactly those pids.
Finding BusyFinding(const std::string& path, const std::vector<ports::ProcessRef>& holders, int selfPid,
                    int unreadable) {
  Finding f{"busy", Level::kOk, "", ""};
  std::vector<ports::ProcessRef> others;
  bool self = false;
  for (const auto& p : holders) {
    if (p.pid == selfPid) {
      self = true;
    } else {
      others.push_back(p);
    }
  }
  if (!others.empty()) {
    f.level = Level::kProblem;
    f.text = path + " 正被 ";
    std::string pids;
    for (std::size_t i = 0; i < others.size(); ++i) {
      f.text += (i ? "、" : "") + others[i].name + "（PID " + std::to_string(others[i].pid) + "）";
      pids += " " + std::to_string(others[i].pid);
    }
    f.text += " 占用";
    f.fix = "关闭该程序，或 kill" + pids;
    return f;
  }
  if (self) {
    f.level = Level::kInfo;
    f.text = "本程序已打开 " + path + "，未被其他程序占用";
    return f;
  }
  f.text = "没有其他程序打开 " + path;
  // Processes of other users whose open files could not be read are only counted in the text,
  // because whether they hold the port is unknown.
  if (unreadable > 0) {
    f.text += "（另有 " + std::to_string(unreadable) + " 个其他用户的进程无法查看）";
  }
  return f;
}

// Only a running ModemManager next to a USB adapter that udev does not mark as ignored is a
// warning. The pid shown is that of the first running process.
Finding ModemManagerFinding(const std::vector<ports::ProcessRef>& running,
                            const std::optional<ports::SerialDevice>& device) {
  Finding f{"modem_manager", Level::kOk, "", ""};
  if (running.empty()) {
    f.text = "ModemManager 未运行";
    return f;
  }
  const std::string pid = std::to_string(running.front().pid);
  if (!device || !device->usb) {
    f.text = "ModemManager 正在运行（PID " + pid + "），它只探测 USB 设备，不会探测此端口";
    return f;
  }
  if (device->modemManagerIgnores) {
    f.text = "ModemManager 正在运行（PID " + pid + "），此适配器已由 udev 属性 ID_MM_DEVICE_IGNORE=1 排除";
    return f;
  }
  f.level = Level::kWarning;
  f.text = "ModemManager 正在运行（PID " + pid +
           "），会向新插入的此适配器发送探测数据，干扰与电台的通信（udev 属性 ID_MM_DEVICE_IGNORE 未设置）";
  // The rule matches this adapter's vendor and product IDs. The fix then reloads the rules and
  // triggers a change event on tty devices, so the flag also reaches devices already present.
  f.fix = "echo 'SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" + device->vendorId + "\", ATTRS{idProduct}==\"" +
          device->modelId +
          "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee /etc/udev/rules.d/70-trainradio-mm.rules && sudo udevadm "
          "control --reload && sudo udevadm trigger --subsystem-match=tty --action=change";
  return f;
}

// An answer is ok. Otherwise a port that would not open reports the opener's reason with no fix,
// and silence lists every baud rate tried, with checks on the radio and cable as the fix.
Finding IdentityFinding(const ProbeResult& probe) {
  Finding f{"identity", Level::kOk, "", ""};
  if (probe.radio) {
    const RadioIdentity& r = *probe.radio;
    // The type code is printed as two uppercase hex digits; a byte gives at most "FF", which fits
    // with its terminator.
    char code[8];
    std::snprintf(code, sizeof code, "%02X", r.typeCode);
    f.text = std::to_string(r.baud) + " 波特应答：机型 " + r.typeText + "（代码 " + code + "），机器码 " +
             r.machineCode + "，版本 " + (r.version.empty() ? "（空）" : r.version);
    return f;
  }
  f.level = Level::kProblem;
  if (probe.openFailure != OpenFailure::kNone) {
    f.text = "无法打开串口询问电台：" + probe.failureText;
    return f;
  }
  f.text = "无应答（以 " + BaudList(probe.silentBauds) + " 波特发送读版本 96 05 80 99 00 01 8B）";
  f.fix = "请检查：电台是否通电开机；串口线是否插好、收发线是否接反；电台是否处于可写频（编程）状态";
  return f;
}

}  // namespace trainradio::doctor
