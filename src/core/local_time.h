#pragma once
// A moment of the local calendar, as log lines and file names show it.

namespace trainradio {

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

}  // namespace trainradio
