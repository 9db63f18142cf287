#pragma once
// A stand-in main window so that the program runs until the application
// object takes over.

#include "gui/qt_host.h"

namespace trainradio::gui {

// Runs the stand-in window modally; returns the program's exit status.
int RunDemoWindow(QtHost& host);

}  // namespace trainradio::gui
