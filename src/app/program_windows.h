#pragma once
// The real windows of the program for the main window: the traffic monitor,
// the terminal-settings container and the production-test page.

#include "app/window_factories.h"

namespace trainradio {

WindowFactories ProgramWindowFactories();

}  // namespace trainradio
