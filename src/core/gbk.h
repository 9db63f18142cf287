#pragma once
// GBK <-> UTF-8 at the edges of the program (wire bytes, INI files), via iconv.
//
// GBK here is code page 936 as glibc's "GBK" table has it: ASCII, the two-byte
// GBK set and the single byte 0x80 for the euro sign (U+20AC, both ways), as on
// Windows. Four-byte GB18030 sequences, the user-defined areas (0xAAA1-0xAFFE,
// 0xF8A1-0xFEFE, 0xA140-0xA7A0) and the few pairs Windows maps to private-use
// characters (0xA6D9, 0xFE50, ...) count as undecodable. Thread-safe.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace trainradio {

// UTF-8 text to GBK bytes. A character that GBK cannot express becomes '?'.
// Invalid UTF-8 input bytes also become '?'.
std::string Utf8ToGbk(std::string_view utf8);

// GBK bytes to UTF-8 text. A byte sequence that is not GBK becomes U+FFFD, one
// per undecodable byte, and decoding goes on behind it. A lead byte followed by
// a byte of the trail range that together name no character gives two U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// Number of bytes the UTF-8 text takes in GBK.
std::size_t GbkLength(std::string_view utf8);

// True when every byte sequence of `gbk` decodes.
bool IsValidGbk(std::string_view gbk);

// UTF-8 text to GBK bytes, or nullopt when the text is not valid UTF-8 or holds
// a character that GBK cannot express (where a '?' would change its meaning).
std::optional<std::string> Utf8ToGbkExact(std::string_view utf8);
// The first character (or broken byte) of `utf8` that Utf8ToGbkExact stops
// at, as UTF-8; nullopt when there is none.
std::optional<std::string> FirstCharWithoutGbk(std::string_view utf8);

// Bytes of the character at the start of `gbk`: 2 for a lead byte 0x81-0xFE
// followed by a trail byte 0x40-0xFE other than 0x7F, else 1; 0 for no bytes.
// Tells where characters begin even in bytes that do not decode.
std::size_t GbkCharLength(std::string_view gbk);

}  // namespace trainradio
