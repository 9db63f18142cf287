#include "sim/state_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "core/bounded_file.h"

namespace trainradio::sim {

namespace {

using Values = std::vector<std::uint32_t>;

struct Field {
  std::string key;
  std::size_t minCount;
  std::size_t maxCount;
  std::uint32_t maxValue;
  std::function<Values(const RadioState&)> get;
  std::function<void(RadioState&, const Values&)> set;
};

template <typename Array>
Values FromArray(const Array& a) {
  return Values(a.begin(), a.end());
}

template <typename Array>
void ToArray(Array& a, const Values& v) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<typename Array::value_type>(v[i]);
}

std::vector<Field> MakeFields() {
  std::vector<Field> f;
  f.push_back({"version", 0, kMaxVersionLength, 0xFF,
               [](const RadioState& s) {
                 Values v;
                 for (char c : s.basic.version) v.push_back(static_cast<unsigned char>(c));
                 return v;
               },
               [](RadioState& s, const Values& v) {
                 s.basic.version.clear();
                 for (auto b : v) s.basic.version.push_back(static_cast<char>(b));
               }});
  f.push_back({"common", kCommonBlockSize, kCommonBlockSize, 0xFF,
               [](const RadioState& s) { return FromArray(s.basic.common); },
               [](RadioState& s, const Values& v) { ToArray(s.basic.common, v); }});
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    f.push_back({"channel." + std::to_string(i + 1), 3, 3, 0xFFFFFF,
                 [i](const RadioState& s) {
                   const auto& c = s.basic.channels[i];
                   return Values{c.transmit, c.receive, c.function};
                 },
                 [i](RadioState& s, const Values& v) {
                   auto& c = s.basic.channels[i];
                   c.transmit = v[0];
                   c.receive = v[1];
                   c.function = static_cast<std::uint8_t>(v[2] & 0xFF);
                 }});
  }
  f.push_back({"manual_power", 1, 1, 0xFF, [](const RadioState& s) { return Values{s.basic.manualPower}; },
               [](RadioState& s, const Values& v) { s.basic.manualPower = static_cast<std::uint8_t>(v[0]); }});
  f.push_back({"identity_code", 1, 1, 0xFFFFFF,
               [](const RadioState& s) { return Values{s.user.identityCode}; },
               [](RadioState& s, const Values& v) { s.user.identityCode = v[0]; }});
  f.push_back({"owner_name", kOwnerNameSize, kOwnerNameSize, 0xFF,
               [](const RadioState& s) { return FromArray(s.user.ownerName); },
               [](RadioState& s, const Values& v) { ToArray(s.user.ownerName, v); }});
  f.push_back({"owner_info", kOwnerInfoSize, kOwnerInfoSize, 0xFF,
               [](const RadioState& s) { return FromArray(s.user.ownerInfo); },
               [](RadioState& s, const Values& v) { ToArray(s.user.ownerInfo, v); }});
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    f.push_back({"dispatch." + std::to_string(i + 1), 3, 3, 0xFF,
                 [i](const RadioState& s) {
                   const auto& d = s.user.dispatch[i];
                   return Values{d.dispatchNumber, d.staffNumber, d.radioType};
                 },
                 [i](RadioState& s, const Values& v) {
                   auto& d = s.user.dispatch[i];
                   d.dispatchNumber = static_cast<std::uint8_t>(v[0]);
                   d.staffNumber = static_cast<std::uint8_t>(v[1]);
                   d.radioType = static_cast<std::uint8_t>(v[2]);
                 }});
  }
  f.push_back({"key_times", 3, 3, 0xFFFF,
               [](const RadioState& s) {
                 const auto& k = s.user.keys;
                 return Values{k.longPressMs, k.combinationMs, k.testIntervalMs};
               },
               [](RadioState& s, const Values& v) {
                 auto& k = s.user.keys;
                 k.longPressMs = static_cast<std::uint16_t>(v[0]);
                 k.combinationMs = static_cast<std::uint16_t>(v[1]);
                 k.testIntervalMs = static_cast<std::uint16_t>(v[2]);
               }});
  f.push_back({"key_flags", kKeyCount, kKeyCount, 0xFF,
               [](const RadioState& s) { return FromArray(s.user.keys.keys); },
               [](RadioState& s, const Values& v) { ToArray(s.user.keys.keys, v); }});
  f.push_back({"band", kBandFrequencyCount, kBandFrequencyCount, 0xFFFFFF,
               [](const RadioState& s) { return FromArray(s.production.band); },
               [](RadioState& s, const Values& v) { ToArray(s.production.band, v); }});
  f.push_back({"operating", 3, 3, 0xFFFFFF,
               [](const RadioState& s) {
                 const auto& p = s.production;
                 return Values{p.bandSelector, p.operatingTransmit, p.operatingReceive};
               },
               [](RadioState& s, const Values& v) {
                 auto& p = s.production;
                 p.bandSelector = static_cast<std::uint8_t>(v[0] & 0xFF);
                 p.operatingTransmit = v[1];
                 p.operatingReceive = v[2];
               }});
  for (std::size_t i = 0; i < kTuningSetCount; ++i) {
    f.push_back({"tuning." + std::to_string(i), kTuningValueCount, kTuningValueCount, 0xFF,
                 [i](const RadioState& s) { return FromArray(s.production.tuning[i]); },
                 [i](RadioState& s, const Values& v) { ToArray(s.production.tuning[i], v); }});
  }
  f.push_back({"monitoring", 5, 5, 0xFFFF,
               [](const RadioState& s) {
                 const auto& m = s.production.monitoring;
                 return Values{m.fieldStrength, m.supply, m.dataQuality, m.squelchLevel, m.standingWave};
               },
               [](RadioState& s, const Values& v) {
                 auto& m = s.production.monitoring;
                 m.fieldStrength = static_cast<std::uint16_t>(v[0]);
                 m.supply = static_cast<std::uint16_t>(v[1]);
                 m.dataQuality = static_cast<std::uint8_t>(v[2] & 0xFF);
                 m.squelchLevel = static_cast<std::uint16_t>(v[3]);
                 m.standingWave = static_cast<std::uint16_t>(v[4]);
               }});
  f.push_back({"transmitter", 2, 2, 0xFF,
               [](const RadioState& s) {
                 return Values{s.production.transmitting ? 1u : 0u, s.production.transmitMode};
               },
               [](RadioState& s, const Values& v) {
                 s.production.transmitting = v[0] != 0;
                 s.production.transmitMode = static_cast<std::uint8_t>(v[1]);
               }});
  f.push_back({"machine", 2, 2, 0xFFFFFF,
               [](const RadioState& s) {
                 return Values{s.production.machineType, s.production.machineCode};
               },
               [](RadioState& s, const Values& v) {
                 s.production.machineType = static_cast<std::uint8_t>(v[0] & 0xFF);
                 s.production.machineCode = v[1];
               }});
  f.push_back({"squelch", 3, 3, 0xFFFF,
               [](const RadioState& s) {
                 const auto& p = s.production;
                 return Values{p.fieldStrengthLevel, p.squelchSelector, p.squelchThreshold};
               },
               [](RadioState& s, const Values& v) {
                 auto& p = s.production;
                 p.fieldStrengthLevel = static_cast<std::uint8_t>(v[0] & 0xFF);
                 p.squelchSelector = static_cast<std::uint8_t>(v[1] & 0xFF);
                 p.squelchThreshold = static_cast<std::uint16_t>(v[2]);
               }});
  return f;
}

const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = MakeFields();
  return fields;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool ParseHex(std::string_view token, std::uint32_t& out) {
  if (token.empty() || token.size() > 8) return false;
  std::uint32_t v = 0;
  for (char c : token) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return false;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  out = v;
  return true;
}

std::string Reason() { return std::strerror(errno); }

}  // namespace

std::string SerializeState(const RadioState& state) {
  std::string out = "# trainradio-sim radio state: key=values, hexadecimal\n";
  char hex[16];
  for (const Field& f : Fields()) {
    out += f.key;
    out += '=';
    bool first = true;
    for (auto v : f.get(state)) {
      std::snprintf(hex, sizeof hex, "%s%X", first ? "" : " ", v);
      out += hex;
      first = false;
    }
    out += '\n';
  }
  return out;
}

StateParseResult ParseState(std::string_view text) {
  StateParseResult result;
  result.state = DefaultRadioState();
  std::map<std::string, std::size_t, std::less<>> index;
  for (std::size_t i = 0; i < Fields().size(); ++i) index.emplace(Fields()[i].key, i);
  std::vector<bool> seen(Fields().size(), false);
  RadioState state = DefaultRadioState();
  std::size_t lineNumber = 0;
  auto fail = [&](const std::string& why) {
    result.error = "line " + std::to_string(lineNumber) + ": " + why;
    return result;
  };
  while (!text.empty()) {
    ++lineNumber;
    const auto end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return fail("expected key=values");
    const std::string_view key = Trim(line.substr(0, eq));
    const auto it = index.find(key);
    if (it == index.end()) return fail("unknown key \"" + std::string(key) + "\"");
    if (seen[it->second]) return fail("key \"" + std::string(key) + "\" given twice");
    seen[it->second] = true;
    const Field& field = Fields()[it->second];
    Values values;
    std::string_view rest = line.substr(eq + 1);
    while (!(rest = Trim(rest)).empty()) {
      const auto space = rest.find_first_of(" \t");
      const std::string_view token = rest.substr(0, space);
      rest.remove_prefix(space == std::string_view::npos ? rest.size() : space);
      std::uint32_t v = 0;
      if (!ParseHex(token, v)) return fail("\"" + std::string(token) + "\" is not a hexadecimal number");
      if (v > field.maxValue) return fail("value " + std::string(token) + " too large for " + field.key);
      values.push_back(v);
    }
    if (values.size() < field.minCount || values.size() > field.maxCount) {
      return fail(field.key + " needs " +
                  (field.minCount == field.maxCount ? std::to_string(field.minCount)
                                                    : "at most " + std::to_string(field.maxCount)) +
                  " value(s), found " + std::to_string(values.size()));
    }
    field.set(state, values);
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (!seen[i]) {
      result.error = "key \"" + Fields()[i].key + "\" is missing (file cut short?)";
      return result;
    }
  }
  result.ok = true;
  result.state = std::move(state);
  return result;
}

StateLoadResult LoadStateFile(const std::string& path) {
  StateLoadResult result;
  result.state = DefaultRadioState();
  const FileReadResult read = ReadBoundedFile(path, kMaxStateFileSize);
  switch (read.error) {
    case FileReadError::kNone:
      break;
    case FileReadError::kAbsent:
      result.outcome = LoadOutcome::kAbsent;
      return result;
    case FileReadError::kTooLarge:
      result.outcome = LoadOutcome::kBroken;
      result.message = "state file " + path + " is damaged (" + FileReadErrorText(read, kMaxStateFileSize) + ")";
      return result;
    case FileReadError::kDirectory:
    case FileReadError::kNotRegular:
    case FileReadError::kSystem:
      result.outcome = LoadOutcome::kUnusable;
      result.message = "cannot use state file " + path + ": " + FileReadErrorText(read, kMaxStateFileSize);
      return result;
  }
  auto parsed = ParseState(read.content);
  if (!parsed.ok) {
    result.outcome = LoadOutcome::kBroken;
    result.message = "state file " + path + " is damaged (" + parsed.error + ")";
    return result;
  }
  result.outcome = LoadOutcome::kLoaded;
  result.state = std::move(parsed.state);
  return result;
}

namespace {

// More damaged starts than this within one second mean something else is wrong.
constexpr int kMaxDamagedCopiesPerSecond = 100;

// rename() that fails with EEXIST instead of replacing `to`.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the flag: a hard link is just as unwilling to replace.
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  return ::unlink(from.c_str());
}

}  // namespace

std::string KeepDamagedStateFile(const std::string& path, std::time_t now, std::string& error) {
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".broken-" + stamp;
  for (int n = 1; n <= kMaxDamagedCopiesPerSecond; ++n) {
    const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    if (RenameNoReplace(path, aside) == 0) return aside;
    if (errno != EEXIST) break;
  }
  error = "cannot keep damaged state file " + path + ": " + Reason();
  return {};
}

StateStart StartFromStateFile(const std::string& path, std::time_t now) {
  using Kind = StateStart::Kind;
  StateStart start;
  StateLoadResult loaded = LoadStateFile(path);
  start.state = std::move(loaded.state);
  switch (loaded.outcome) {
    case LoadOutcome::kLoaded:
      start.kind = Kind::kLoaded;
      break;
    case LoadOutcome::kAbsent:
      start.kind = Kind::kFresh;
      start.message = "no state file " + path + " yet; starting with a default radio";
      break;
    case LoadOutcome::kUnusable:
      start.kind = Kind::kRefused;
      start.message = loaded.message;
      break;
    case LoadOutcome::kBroken: {
      // Saving the default radio would overwrite it: the damaged file is kept
      // first, or the simulator does not start.
      std::string error;
      const std::string aside = KeepDamagedStateFile(path, now, error);
      if (aside.empty()) {
        start.kind = Kind::kRefused;
        start.message = loaded.message + "; " + error;
      } else {
        start.kind = Kind::kRecovered;
        start.message = loaded.message + "; kept as " + aside + ", starting with a default radio";
      }
      break;
    }
  }
  return start;
}

std::string SaveStateFile(const std::string& path, const RadioState& state) {
  const std::string text = SerializeState(state);
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return "cannot write state file " + path + ": " + Reason();
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  std::string error;
  if (done != text.size() || ::fsync(fd) != 0) error = Reason();
  if (::close(fd) != 0 && error.empty()) error = Reason();
  if (error.empty() && ::rename(temp.c_str(), path.c_str()) != 0) error = Reason();
  if (!error.empty()) {
    ::unlink(temp.c_str());
    return "cannot write state file " + path + ": " + error;
  }
  return {};
}

}  // namespace trainradio::sim
