#pragma once
// Frames of the user-information page built from readable parts.

#include <initializer_list>
#include <string>

#include "core/gbk.h"
#include "terminal/terminal_test_support.h"

namespace trainradio::testing {

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes GbkBytes(const std::string& utf8) {
  const std::string g = Utf8ToGbk(utf8);
  return Bytes(g.begin(), g.end());
}

}  // namespace trainradio::testing
