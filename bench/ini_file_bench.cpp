// Time of opening and saving a terminal-settings file through the terminal
// page's buttons, for files padded to 1 MB and 10 MB, and time of the program's
// start with a settings file of 100000 extra lines, each as measured ÷ reference:
//  - open and save of the 10 MB file: ÷ 500 ms;
//  - linear cost: (10 MB time ÷ 1 MB time) ÷ 12;
//  - start: (start with the big settings file ÷ start with a small one) ÷ 1.2.
// The padding is keys of the file's own section, ahead of the page's keys, so
// that every lookup has the whole section to get through. The start is
// measured twice: as the whole run of a program process that reads the
// settings (`trainradio-cli ports`, which maps the ports from them), and as
// the program's constructor and its run up to the port dialog, cancelled
// there, on the headless host (milliseconds added by the settings file). The
// big settings file has its extra lines once in a section the start does not
// read and once inside the one it reads most.
//
// Usage: ini_file_bench [--rounds N]

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/port_settings_dialog.h"
#include "exchange/program_state.h"
#include "link/serial_link.h"
#include "session/radio_session.h"
#include "terminal/terminal_settings_dialog.h"
#include "ui/headless_host.h"

namespace {

using namespace trainradio;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The terminal page on the headless host, opening and saving through its buttons.
class TerminalFiles {
 public:
  TerminalFiles() : session_(host_.eventLoop(), link_, LineDriver::kLoopTimers), state_(host_, session_), dialog_(state_) {
    dialog_.Create(nullptr);
    dialog_.Show(true);
  }

  // Milliseconds from the click to the page's message box; -1 when it was not `expected`.
  double Run(int button, const std::string& path, const char* expected) {
    const std::size_t before = host_.messageBoxes().size();
    host_.AnswerFileDialog(path);
    const Clock::time_point start = Clock::now();
    dialog_.Click(button);
    host_.Pump();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const auto& boxes = host_.messageBoxes();
    if (boxes.size() != before + 1 || boxes.back().text != expected) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), boxes.size() > before ? boxes.back().text.c_str() : "no answer");
      return -1;
    }
    return ms;
  }

 private:
  ui::HeadlessHost host_;
  SerialLink link_;
  RadioSession session_;
  ProgramState state_;
  TerminalSettingsDialog dialog_;
};

// The saved file with `padBytes` of extra keys at the start of its section.
std::string Padded(const std::string& saved, std::size_t padBytes) {
  const std::string header = "[TelSet]\r\n";
  std::string out = header;
  out.reserve(saved.size() + padBytes + 64);
  char line[64];
  for (int i = 0; out.size() < padBytes; ++i) {
    std::snprintf(line, sizeof line, "Pad%07d=%040d\r\n", i, i);
    out += line;
  }
  out.append(saved, saved.find(header) + header.size());
  return out;
}

// Wall time of one run of the command-line program on the settings in `dir`.
double ProcessStartMs(const std::string& dir) {
#ifdef TRAINRADIO_CLI
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("TRAINRADIO_CONFIG_DIR", dir.c_str(), 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(TRAINRADIO_CLI, TRAINRADIO_CLI, "ports", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
#else
  (void)dir;
  return -1;
#endif
}

double StartMs(const std::string& dir) {
  ui::HeadlessHost host;
  host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.Click(kIdPortCancelButton); });
  const Clock::time_point start = Clock::now();
  {
    Application app(host, {}, dir);
    app.Run();
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string SettingsWith(const std::string& extraSection, int extraLines, const std::string& dir) {
  std::string text = "[Files]\r\nSerialNumberFile=" + dir + "/ProTestSerial.ini\r\n[Ports]\r\n";
  for (int port = 1; port <= 4; ++port) {
    text += "COM" + std::to_string(port) + "=" + dir + "/absent-tty" + std::to_string(port) + "\r\n";
  }
  text += "[Security]\r\n[Main]\r\nHistory1=96 03 80 7E\r\n";
  std::string extra = "[" + extraSection + "]\r\n";
  char line[64];
  for (int i = 0; i < extraLines; ++i) {
    std::snprintf(line, sizeof line, "Entry%06d=%020d\r\n", i, i);
    extra += line;
  }
  // The extra lines go first, so that every section the start reads is behind them.
  return extraLines > 0 ? extra + text : text;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  std::string templ = (fs::temp_directory_path() / "ini_file_bench.XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) return 1;
  const fs::path dir = templ;

  TerminalFiles page;
  const std::string small = (dir / "small.ini").string();
  if (page.Run(kIdSaveFileButton, small, "文件保存成功!") < 0) return 1;
  const std::string saved = ReadAll(small);

  std::printf("%-28s %12s %12s %10s\n", "operation", "median ms", "reference", "ratio");
  double openMs[2] = {};
  double saveMs[2] = {};
  const std::size_t sizes[2] = {1u << 20, 10u << 20};
  for (int s = 0; s < 2; ++s) {
    const std::string path = (dir / ("padded" + std::to_string(s) + ".ini")).string();
    const std::string bytes = Padded(saved, sizes[s]);
    std::vector<double> opens;
    std::vector<double> saves;
    for (int r = 0; r < rounds; ++r) {
      WriteAll(path, bytes);
      const double open = page.Run(kIdOpenFileButton, path, "文件打开成功!");
      const double save = page.Run(kIdSaveFileButton, path, "文件保存成功!");
      if (open < 0 || save < 0) return 1;
      opens.push_back(open);
      saves.push_back(save);
    }
    openMs[s] = Median(opens);
    saveMs[s] = Median(saves);
    const double mb = static_cast<double>(bytes.size()) / (1 << 20);
    std::printf("open %5.1f MB                 %12.1f %12s %10s\n", mb, openMs[s], s == 1 ? "500.0" : "-",
                s == 1 ? std::to_string(openMs[s] / 500.0).substr(0, 5).c_str() : "-");
    std::printf("save %5.1f MB                 %12.1f %12s %10s\n", mb, saveMs[s], s == 1 ? "500.0" : "-",
                s == 1 ? std::to_string(saveMs[s] / 500.0).substr(0, 5).c_str() : "-");
  }
  std::printf("%-28s %12.2f %12.1f %10.3f\n", "open 10 MB / 1 MB", openMs[1] / openMs[0], 12.0,
              openMs[1] / openMs[0] / 12.0);
  std::printf("%-28s %12.2f %12.1f %10.3f\n", "save 10 MB / 1 MB", saveMs[1] / saveMs[0], 12.0,
              saveMs[1] / saveMs[0] / 12.0);

  const struct {
    const char* name;
    std::string section;
    int lines;
  } settings[] = {
      {"small", "Main", 0},
      {"1e5 lines, other section", "Extra", 100000},
      {"1e5 lines, inside [Ports]", "Ports", 100000},
  };
  double smallStart = 0;
  double smallInProcess = 0;
  for (const auto& s : settings) {
    const fs::path settingsDir = dir / ("settings-" + std::to_string(s.lines) + s.section);
    fs::create_directories(settingsDir);
    WriteAll((settingsDir / "trainradio.ini").string(), SettingsWith(s.section, s.lines, settingsDir.string()));
    std::vector<double> starts;
    std::vector<double> inProcess;
    for (int r = 0; r < std::max(rounds, 15); ++r) {
      starts.push_back(ProcessStartMs(settingsDir.string()));
      inProcess.push_back(StartMs(settingsDir.string()));
    }
    const double start = Median(starts);
    const double headless = Median(inProcess);
    if (s.lines == 0) {
      smallStart = start;
      smallInProcess = headless;
    }
    std::printf("process start, %-28s %9.2f %9.2f %8.3f\n", s.name, start, smallStart * 1.2,
                start / (smallStart * 1.2));
    std::printf("headless start, %-27s %9.2f ms (+%.2f ms)\n", s.name, headless, headless - smallInProcess);
  }
  fs::remove_all(dir);
  return 0;
}
