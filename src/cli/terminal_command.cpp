#include <array>
#include <charconv>
#include <map>

#include "cli/backup_steps.h"
#include "cli/commands.h"
#include "cli/image_steps.h"
#include "cli/verbs.h"
#include "core/ini_key_lines.h"
#include "terminal/terminal_backup.h"
#include "terminal/basic_info_layout.h"
#include "terminal/basic_info_page.h"
#include "terminal/file_key_parts.h"
#include "terminal/terminal_file.h"
#include "terminal/terminal_image_exchange.h"
#include "terminal/terminal_settings_dialog.h"
#include "terminal/user_info_page.h"

namespace trainradio::cli {

namespace {

int ExitFor(CliContext::Outcome outcome) {
  return outcome == CliContext::Outcome::kDone ? kExitOk : kExitRadio;
}

// One step of a chain: a button of a page and the log text of its last response.
struct Step {
  ui::Window* page;
  int button;
  const char* successText;
};

int RunSteps(CliContext& session, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    // A page's buttons stay locked until its chain has ended.
    session.WaitFor([&] { return step.page->IsEnabled(step.button); }, 5000);
    const std::size_t boxes = session.host().messageBoxes().size();
    if (!step.page->Click(step.button)) {
      session.err() << "the button " << step.button << " could not be pressed\n";
      return kExitRadio;
    }
    const auto& shown = session.host().messageBoxes();
    for (std::size_t i = boxes; i < shown.size(); ++i) {
      const unsigned buttons = shown[i].flags & ui::mb::kButtonMask;
      const bool question = buttons == ui::mb::kOkCancel || buttons == ui::mb::kYesNo;
      // A declined question, or a refusal before anything was sent.
      if (!question || shown[i].answer == ui::kIdCancel || shown[i].answer == ui::kIdNo) return kExitRadio;
    }
    const int status = ExitFor(session.WaitForSuccess(step.successText));
    if (status != kExitOk) return status;
  }
  return kExitOk;
}

// Chooses `path` in the file dialog of a file button; the box that reports the result.
std::string FileButton(CliContext& session, TerminalSettingsDialog& dialog, int button, const std::string& path) {
  const std::size_t boxes = session.host().messageBoxes().size();
  session.host().SetFile(path);
  dialog.Click(button);
  const auto& shown = session.host().messageBoxes();
  return shown.size() > boxes ? shown[boxes].text : std::string();
}

// The pages' read chains: afterwards the pages hold what the radio holds.
int ReadPages(CliContext& session, TerminalSettingsDialog& dialog) {
  return RunSteps(session, {{&dialog.basicPage(), kIdReadButton, "人工功率读取成功!"},
                            {&dialog.userPage(), kIdUserReadButton, "身份信息读取成功!"},
                            {&dialog.userPage(), kIdReadDispatchButton, "列调参数读取成功!"}});
}

int Read(CliContext& session, TerminalSettingsDialog& dialog) {
  if (!session.CheckOutFile("terminal read")) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  const int status = ReadPages(session, dialog);
  if (status != kExitOk) return status;
  if (!session.options().quiet) session.host().ReportedByCommand(kFileSavedText);
  const std::string out = session.OutPath();
  if (out.empty()) return kExitUsage;
  const std::string result = FileButton(session, dialog, kIdSaveFileButton, out);
  if (result != kFileSavedText) return kExitUsage;
  if (!session.options().quiet) session.out() << result << '\n';
  return kExitOk;
}

// Names every reason why the file cannot go to a radio as it stands; true when
// there is none.
bool FileUsable(CliContext& session, const std::string& path) {
  const std::vector<FileProblem> problems = CheckTerminalFile(path);
  for (const FileProblem& p : problems) {
    session.err() << path;
    if (p.line > 0) session.err() << ':' << p.line;
    session.err() << ": " << (p.key.empty() ? "" : p.key + ": ") << p.text << '\n';
  }
  if (!problems.empty()) session.err() << "nothing was sent to the radio\n";
  return problems.empty();
}

// The pages' values as the parameter file keeps them.
std::vector<IniProfile::KeyValue> PageKeyValues(TerminalSettingsDialog& dialog) {
  dialog.basicPage().Collect();
  return TerminalFileValues(dialog.basicPage(), dialog.userPage());
}

int DispatchChannel(TerminalSettingsDialog& dialog) {
  const std::string text = dialog.userPage().GetText(kIdChannelEdit);
  int channel = 1;
  std::from_chars(text.data(), text.data() + text.size(), channel);
  return channel;
}

// Reads the radio's parts a write of `plan` changes and keeps them as a
// backup, saved as the window saves one. kExitOk once the backup is on disk.
int TakeBackup(CliContext& session, TerminalSettingsDialog& dialog, TerminalImageExchange& images,
               const ImageReadPlan& plan) {
  const int status = RunImageChain(session, dialog, images, [&] { return images.StartRead(plan); }, kBackupReadFailedText);
  if (status != kExitOk) return status;
  return ReportBackup(session, SaveTerminalBackup(session.state(), images.image()));
}

// Reads back what `expected` holds and names every value the radio holds otherwise.
int Verify(CliContext& session, TerminalSettingsDialog& dialog, TerminalImageExchange& images,
           const TerminalImage& expected) {
  return VerifyWrite(session, dialog, images, [&] { return images.StartRead(ReadBackPlan(expected)); }, expected);
}

// The pages show the file's channel group, so that the reads before a write
// or a comparison take the group the file holds.
void ShowFileGroup(TerminalSettingsDialog& dialog, const std::string& path) {
  const int group = IniProfile(path).ReadInt(kTerminalSection, "ChannelGroup", 1);
  dialog.basicPage().SetText(kIdChannelGroup, std::to_string(group));
}

ImageReadPlan PlanOf(TerminalSettingsDialog& dialog) {
  ImageReadPlan plan;
  plan.groups = {dialog.basicPage().GetInt(kIdChannelGroup)};
  plan.channels = {DispatchChannel(dialog)};
  return plan;
}

// How a write or a diff of the --in file begins: the file checked whole, the
// port opened, then the pages read the radio for the file's channel group.
int ReadPagesForFile(CliContext& session, TerminalSettingsDialog& dialog, std::string_view command, std::string& in) {
  const std::string* inFile = session.InFile(command);
  if (inFile == nullptr || !FileUsable(session, *inFile)) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  in = *inFile;
  ShowFileGroup(dialog, in);
  return ReadPages(session, dialog);
}

int Write(CliContext& session, TerminalSettingsDialog& dialog) {
  // What the file does not hold (the manual power, the single-frequency flag,
  // the key settings, the kind of a radio that is not handheld) stays as the
  // radio has it: the pages read the radio first and the file's values go
  // over what they read.
  std::string in;
  int status = ReadPagesForFile(session, dialog, "terminal write", in);
  if (status != kExitOk) return status;
  TerminalImageExchange images(session.state());
  images.Create(nullptr);
  status = TakeBackup(session, dialog, images, PlanOf(dialog));
  if (status != kExitOk) return status;
  int otherKind = 0;
  for (const int id : {kIdLocomotiveRadio, kIdConventionalRadio}) {
    if (dialog.userPage().IsChecked(id)) otherKind = id;
  }
  if (FileButton(session, dialog, kIdOpenFileButton, in) != kFileOpenedText) return kExitUsage;
  if (otherKind != 0 && dialog.userPage().IsChecked(kIdSectionChiefRadio)) dialog.userPage().Click(otherKind);
  TerminalImage written;
  session.TapSent([&written](ByteView frame) { written.Take(frame); });
  status = RunSteps(session, {{&dialog.basicPage(), kIdWriteButton, "人工功率设置成功!"},
                              {&dialog.userPage(), kIdUserWriteButton, "身份信息设置成功!"},
                              {&dialog.userPage(), kIdWriteDispatchButton, "列调参数设置成功!"}});
  session.TapSent({});
  if (status != kExitOk) return status;
  return Verify(session, dialog, images, written);
}

int Restore(CliContext& session, TerminalSettingsDialog& dialog) {
  const auto image = BackupImage<TerminalImage>(session, "terminal restore", TerminalBackupKind());
  if (!image) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  if (!ConfirmWrite(dialog)) return kExitRadio;
  const ImageReadPlan plan = ReadBackPlan(*image);
  if (!plan.groups.empty()) dialog.basicPage().SetText(kIdChannelGroup, std::to_string(plan.groups.front()));
  if (!plan.channels.empty()) dialog.userPage().SetText(kIdChannelEdit, std::to_string(plan.channels.front()));
  // A restore is a write: what the radio holds now is kept first.
  int status = ReadPages(session, dialog);
  if (status != kExitOk) return status;
  TerminalImageExchange images(session.state());
  images.Create(nullptr);
  status = TakeBackup(session, dialog, images, plan);
  if (status != kExitOk) return status;
  status = RunImageChain(session, dialog, images, [&] { return images.StartWrite(*image); });
  if (status != kExitOk) return status;
  ReportRestored(session, *image);
  return Verify(session, dialog, images, *image);
}

// The key's name as a person reads it; frequencies and functions by channel.
std::string KeyLabel(const std::string& key, int group) {
  static const std::map<std::string, std::string> kLabels = {
      {"ChannelGroup", "信道组"},   {"VoiceStatus", "语音压扩"},   {"SendPower", "发射功率"},
      {"PTT Hold", "发射限时"},     {"Sleep Wait", "休眠等待"},    {"Power On", "开机提示音"},
      {"PTT Off", "松PTT提示音"},   {"ChannelSwitch", "换信道提示音"}, {"Checkout", "校验位"},
      {"Speed", "串口速率"},        {"Data Bit", "数据位"},        {"Stop Bit", "停止位"},
      {"Air Speed", "空中速率"},    {"UserName", "机主姓名"},
      {"UserInfo", "机主身份信息"}, {"JQ", "鉴权"},                {"DH", "调号"},
      {"PH", "编号"},               {"Type", "电台类型"}};
  if (const auto it = kLabels.find(key); it != kLabels.end()) return it->second;
  for (const auto& [prefix, what] : {std::pair{"SendFrequency", " 发射频率"}, std::pair{"ReceiveFrequency", " 接收频率"},
                                     std::pair{"Digital", " 数字"}}) {
    const std::string p = prefix;
    if (key.rfind(p, 0) == 0) {
      const int row = std::atoi(key.c_str() + p.size());
      return "信道" + std::to_string((group - 1) * static_cast<int>(kChannelRows) + row) + what;
    }
  }
  return key;
}

// Numbers compare by value: "060" in a file is what the radio shows as "60".
bool SameText(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const bool numbers = !a.empty() && !b.empty() && a.size() < 10 && b.size() < 10 &&
                       a.find_first_not_of("0123456789") == std::string::npos &&
                       b.find_first_not_of("0123456789") == std::string::npos;
  return numbers && std::stoul(a) == std::stoul(b);
}

// When --in is a terminal backup: its image, the pages set to read the
// dispatch channel it holds. nullopt for a parameter file; false after the
// lines saying why a backup cannot be used.
bool BackupOfInFile(CliContext& session, TerminalSettingsDialog& dialog, std::optional<TerminalImage>& held) {
  const std::string* inFile = session.InFile("terminal diff");
  if (inFile == nullptr || !IniKeyLines(*inFile, backup::kSection).found) return true;
  const std::optional<std::vector<Bytes>> frames = BackupFramesAt(session, *inFile, TerminalBackupKind());
  if (!frames) return false;
  held.emplace();
  for (const Bytes& frame : *frames) held->Take(frame);
  const std::vector<int> channels = held->DispatchChannels();
  if (!channels.empty()) dialog.userPage().SetText(kIdChannelEdit, std::to_string(channels.front()));
  return true;
}

int Diff(CliContext& session, TerminalSettingsDialog& dialog) {
  // A backup holds only the parts its write changed: the rest of its file
  // shows a page's start values, not the radio.
  std::optional<TerminalImage> held;
  if (!BackupOfInFile(session, dialog, held)) return kExitUsage;
  std::string in;
  const int status = ReadPagesForFile(session, dialog, "terminal diff", in);
  if (status != kExitOk) return status;
  const IniSnapshot file = IniProfile(in).Snapshot();
  const int group = dialog.basicPage().GetInt(kIdChannelGroup);
  const int channel = DispatchChannel(dialog);
  std::vector<ValueDifference> differences;
  for (const auto& [key, radioText] : PageKeyValues(dialog)) {
    // The code a write sends is formed from "DH" and "PH", whatever the file's
    // "UserCode" says, and what an answer holds in its place is the radio's own.
    if (key == "UserCode") continue;
    if (held) {
      const std::optional<ImagePart> part = FileKeyPart(key, group, channel);
      if (!part || held->Find(*part) == nullptr) continue;
    }
    const std::string fileText = file.ReadString(kTerminalSection, key, "");
    if (!SameText(fileText, radioText)) differences.push_back({KeyLabel(key, group), fileText, radioText});
  }
  return ReportDifferences(session, differences, "文件", "电台", "电台与文件一致");
}

}  // namespace

int RunTerminal(CliContext& session) {
  static constexpr std::array<Verb<TerminalSettingsDialog>, 4> kVerbs{
      {{"read", Read}, {"write", Write}, {"diff", Diff}, {"restore", Restore, 1}}};
  const auto* verb = FindVerb(session, kVerbs, "terminal needs read, write, diff or restore (try --help)");
  return verb == nullptr ? kExitUsage : RunOnPage(session, *verb);
}

}  // namespace trainradio::cli
