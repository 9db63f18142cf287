#pragma once
// The radio's version text in a 0x9A response.

#include <string>

#include "core/frame.h"

namespace trainradio {

// GBK text from byte 10 on, as UTF-8: up to a zero byte, at most 99 bytes, and
// never the check byte. The length byte counts address, code, six head bytes
// and the check byte besides the text, so a radio that ends its text without a
// zero would otherwise show its check byte as a last character.
std::string VersionText(ByteView frame);

}  // namespace trainradio
