#include "core/ini_key_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

#include "core/gbk.h"

namespace trainradio {

namespace {

constexpr std::size_t kMaxFileSize = 64u * 1024u * 1024u;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The bytes of a small regular file; never blocks on a FIFO or a device.
std::optional<std::string> ReadRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= kMaxFileSize) {
    content.emplace();
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
      if (n < 0 || content->size() > kMaxFileSize) {
        content.reset();
        break;
      }
      content->append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return content;
}

}  // namespace

std::string IniKeyName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

IniSectionLines IniKeyLines(const std::string& path, std::string_view section) {
  IniSectionLines result;
  const std::optional<std::string> bytes = ReadRegularFile(path);
  if (!bytes) return result;
  // In UTF-8 no byte of a Chinese character can pass for '[', ']' or '='.
  const std::string text = GbkToUtf8(*bytes);
  const std::string wanted = IniKeyName(Trim(section));
  bool inSection = false;
  int number = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lf = text.find('\n', at);
    const std::string_view line = Trim(std::string_view(text).substr(at, lf == std::string::npos ? std::string::npos : lf - at));
    at = lf == std::string::npos ? text.size() : lf + 1;
    ++number;
    if (line.empty() || line.front() == ';') continue;
    const std::size_t close = line.rfind(']');
    if (line.front() == '[' && close != std::string_view::npos && close > 0) {
      if (result.found) break;  // only the first section of the name counts
      inSection = IniKeyName(Trim(line.substr(1, close - 1))) == wanted;
      result.found = inSection;
      continue;
    }
    const std::size_t eq = line.find('=');
    if (inSection && eq != std::string_view::npos) result.keys.emplace(IniKeyName(Trim(line.substr(0, eq))), number);
  }
  return result;
}

}  // namespace trainradio
