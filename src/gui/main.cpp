// trainradio: the desktop program.

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/program_windows.h"
#include "core/build_info.h"
#include "gui/application_icon.h"
#include "gui/qt_host.h"
#include "gui/view_rules.h"
#include "station/station_window.h"

namespace {

constexpr const char* kUsage =
    "usage: trainradio [--map N=DEVICE]...\n"
    "       trainradio --set-password monitor|production [--system]\n"
    "       trainradio --version\n"
    "\n"
    "  --map N=DEVICE   open DEVICE for COM N in this run (the settings file is left as it is)\n"
    "  --set-password   ask twice without echo for a new password and store its hash\n"
    "  --system         with --set-password: in the system-wide file, locked for every user (root)\n"
    "  --version        print the program's version\n"
    "  -h, --help       this text\n";

// `--map N=DEVICE` pairs; false with a message on a malformed one.
bool ParseMaps(int argc, char** argv, std::vector<std::pair<std::uint32_t, std::string>>& maps) {
  // Every argument must be --map followed by its value; anything else, including a final --map
  // without a value, stops with the usage text.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg != "--map" || i + 1 >= argc) {
      std::fprintf(stderr, "trainradio: unknown argument %s\n%s", arg.c_str(), kUsage);
      return false;
    }
    const std::string value = argv[++i];
    const auto eq = value.find('=');
    char* end = nullptr;
    // strtoul must stop exactly at '='; e.g. "3=/dev/ttyUSB0" gives port 3 and path /dev/ttyUSB0,
    // while "3x=/dev/a", "0=/dev/a", "=/dev/a" and "3=dev/a" are refused.
    const unsigned long port = eq == std::string::npos ? 0 : std::strtoul(value.c_str(), &end, 10);
    if (eq == std::string::npos || end != value.c_str() + eq || port < 1 || port > 1024 ||
        value.size() <= eq + 1 || value[eq + 1] != '/') {
      std::fprintf(stderr, "trainradio: --map needs N=/absolute/device/path, got %s\n", value.c_str());
      return false;
    }
    maps.emplace_back(static_cast<std::uint32_t>(port), value.substr(eq + 1));
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Help, version and password setting count only as the first argument and end the program before
  // Qt or a display is needed.
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("trainradio %s\n", trainradio::kVersion);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--set-password") == 0) {
    return trainradio::Application::SetPasswordCommand(argc, argv);
  }
  std::vector<std::pair<std::uint32_t, std::string>> maps;
  // Status 2 for bad arguments and, below, for a missing display.
  if (!ParseMaps(argc, argv, maps)) return 2;
  if (!trainradio::gui::HasGraphicalDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                            std::getenv("QT_QPA_PLATFORM"))) {
    std::fputs("trainradio needs a graphical display; run it under a desktop session or with xvfb-run\n",
               stderr);
    return 2;
  }
  // Qt sees only the program name, so no argument is taken as a Qt option; the variable must
  // outlive the QApplication, which keeps a reference to it.
  int qtArgc = 1;
  QApplication qt(qtArgc, argv);
  // Lets a Wayland desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(trainradio::kAppId));
  qt.setWindowIcon(trainradio::gui::ApplicationIcon());
  trainradio::gui::QtHost host;  // before the application: it sets the dialog font
  trainradio::WindowFactories windows = trainradio::ProgramWindowFactories();
  windows.stationWithSettings = trainradio::station::MakeStationWindow;
  trainradio::Application app(host, std::move(windows));
  // The overrides are set after the application is built and before it runs.
  for (const auto& [port, path] : maps) app.link().Mapping().SetOverride(port, path);
  const int status = app.Run();
  // A quit requested through the host takes precedence over the status Run returns.
  return host.quitStatus().value_or(status);
}
