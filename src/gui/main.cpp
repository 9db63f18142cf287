#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "gui/application_icon.h"
#include "gui/demo_window.h"
#include "gui/qt_host.h"
#include "gui/view_rules.h"

int main(int argc, char* argv[]) {
  if (!trainradio::gui::HasGraphicalDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                            std::getenv("QT_QPA_PLATFORM"))) {
    std::fputs("trainradio needs a graphical display; run it under a desktop session or with xvfb-run\n",
               stderr);
    return 2;
  }
  QApplication app(argc, argv);
  app.setWindowIcon(trainradio::gui::ApplicationIcon());
  trainradio::gui::QtHost host;  // sets the dialog font
  return trainradio::gui::RunDemoWindow(host);
}
