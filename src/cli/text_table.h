#pragma once
// A table for the terminal: columns padded to the widest cell, where a
// Chinese character takes two columns as terminals draw it.

#include <cstddef>
#include <string>
#include <vector>

namespace trainradio::cli {

// Terminal columns of a UTF-8 text: two for East Asian wide characters.
std::size_t DisplayWidth(const std::string& text);

// The rows (the first being the heading) as lines, cells two spaces apart,
// trailing spaces cut. Short rows are padded with empty cells.
std::string RenderTable(const std::vector<std::vector<std::string>>& rows);

}  // namespace trainradio::cli
