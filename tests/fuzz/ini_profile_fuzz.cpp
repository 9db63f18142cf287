// The INI profile on any file: a written key reads back as written, every
// other key reads as before, and a refused write leaves the file's bytes alone.

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/gbk.h"
#include "core/ini_profile.h"
#include "fuzz/fuzz_check.h"

using namespace trainradio;

namespace {

// Each input is split into a section name, a key, a value and the file's content; the content is
// written to one profile file that the process reuses, and IniProfile writes the value there.
// Before that write, every section/key pair that Probes finds is read once. Afterwards the written
// pair must read back exactly, and each other pair must read as it did before. A refused write
// must leave the file's bytes untouched.
std::string Folder() {
  // Memory-backed when it can be: every write syncs the file.
  std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/trainradio-ini-fuzz-XXXXXX";
  // mkdtemp fills in the six X's inside pattern's own buffer; if it fails, no run has a file to
  // work on, so the process stops.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

const std::string& FilePath() {
  // Built on the first call only, so every input reuses the same folder and file.
  static const std::string path = Folder() + "/profile.ini";
  return path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Spaces and tabs go from both ends, and a carriage return from the end too, so a CRLF line gives
// the same name as an LF one.
std::string Trim(std::string s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

// Only ASCII letters are lowered: bytes above 0x7F, as in GBK or UTF-8 names, stay as they are.
std::string Folded(std::string s) {
  s = Trim(std::move(s));
  for (auto& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Values that a read returns exactly as written: no blanks or quotes at the
// ends, nothing removed, every character in GBK.
std::string Value(fuzz::Input& in) {
  static const std::vector<std::string> alphabet = {"a", "Z", "0", "9", "=", ";", "[", "]", "/", "-",
                                                    ".", "中", "文", "\xE2\x82\xAC", "#", "x y"};
  std::string value;
  // From 0 to 23 pieces: an input byte of 30 gives 30 % 24 = 6.
  const std::size_t n = in.Below(24);
  for (std::size_t i = 0; i < n; ++i) value += alphabet[in.Below(alphabet.size())];
  return value;
}

// Every section/key pair the file seems to hold, as UTF-8 names.
std::vector<std::pair<std::string, std::string>> Probes(const std::string& content) {
  std::vector<std::pair<std::string, std::string>> probes;
  std::string section;
  std::size_t pos = 0;
  // At most 64 probes, which bounds the reads made before and after the write.
  while (pos < content.size() && probes.size() < 64) {
    const std::size_t lf = content.find('\n', pos);
    const std::string line = Trim(content.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos));
    pos = lf == std::string::npos ? content.size() : lf + 1;
    if (!line.empty() && line.front() == '[') {
      // The last ']' closes the name, so "[a]b]" gives the section "a]b".
      const std::size_t close = line.rfind(']');
      if (close != std::string::npos) section = GbkToUtf8(line.substr(1, close - 1));
    } else if (const std::size_t eq = line.find('='); eq != std::string::npos && eq > 0) {
      // The key is the text before the first '='; a line that begins with '=' yields no probe.
      probes.emplace_back(section, GbkToUtf8(line.substr(0, eq)));
    }
  }
  return probes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::string section = in.Bytes(24);
  const std::string key = in.Bytes(24);
  const std::string value = Value(in);
  // Whatever bytes remain become the file, so the profile may face any content.
  const std::string content = in.Rest();
  const std::string& path = FilePath();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
  }

  IniProfile profile(path);
  const auto probes = Probes(content);
  std::vector<std::string> before;
  for (const auto& [s, k] : probes) before.push_back(profile.ReadString(s, k, "<none>", 4096));

  // Section and key are raw input bytes and may be refused, for example when they are not valid
  // UTF-8.
  const ProfileResult written = profile.WriteString(section, key, value);
  if (!written.ok()) {
    FUZZ_CHECK(ReadAll(path) == content, "a refused write changed the file: %s", written.message.c_str());
    return 0;
  }
  ProfileResult read;
  const std::string back = profile.ReadString(section, key, "<none>", 4096, &read);
  FUZZ_CHECK(read.ok() && back == value, "wrote \"%s\", read \"%s\"", value.c_str(), back.c_str());
  for (std::size_t i = 0; i < probes.size(); ++i) {
    const auto& [s, k] = probes[i];
    // A pair that folds to the written one names the same entry, which the write may have changed.
    if (Folded(s) == Folded(section) && Folded(k) == Folded(key)) continue;
    const std::string after = profile.ReadString(s, k, "<none>", 4096);
    FUZZ_CHECK(after == before[i], "[%s] %s was \"%s\", is \"%s\" after writing [%s] %s", s.c_str(), k.c_str(),
               before[i].c_str(), after.c_str(), section.c_str(), key.c_str());
  }
  return 0;
}
