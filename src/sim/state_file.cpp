/*
 * Saves and loads the radio state as a text file of key=values lines in hexadecimal, and decides
 * how the simulator starts when that file is absent, unusable or damaged. One table of Field
 * entries, built once, drives both directions: each field's get turns part of the state into
 * numbers for SerializeState, and ParseState checks counts, ranges and extra rules before calling
 * set. LoadStateFile reads the file with a size limit and parses it; StartFromStateFile moves a
 * damaged file aside under a timestamped name before a default radio is used, so a later save
 * cannot overwrite it.
 */
#include "sim/state_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/errno_text.h"
#include "core/bounded_file.h"
#include "core/file_replace.h"

namespace trainradio::sim {

namespace {

using Values = std::vector<std::uint32_t>;

// One key of the file: how many values it takes, the largest value any of them may have, and how
// its values are read from and written into a state.
struct Field {
  std::string key;
  std::size_t minCount;
  std::size_t maxCount;
  std::uint32_t maxValue;
  std::function<Values(const RadioState&)> get;
  std::function<void(RadioState&, const Values&)> set;
  // What else the values must be; "" when they are good. Absent: anything in range.
  std::function<std::string(const Values&)> check = {};
  // Files written before the field existed lack it: it keeps its default.
  bool optional = false;
};

// A field holding a whole array of the state; `pick` finds the array in a
// const or a mutable state alike.
template <typename Pick>
Field ArrayField(std::string key, std::uint32_t maxValue, Pick pick) {
  using Array = std::remove_cvref_t<decltype(pick(std::declval<RadioState&>()))>;
  // An array field always takes exactly its array's length in values, so set can index v unchecked
  // once ParseState has counted them.
  constexpr std::size_t n = std::tuple_size_v<Array>;
  return {std::move(key), n, n, maxValue,
          [pick](const RadioState& s) {
            const auto& a = pick(s);
            return Values(a.begin(), a.end());
          },
          [pick](RadioState& s, const Values& v) {
            auto& a = pick(s);
            for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<typename Array::value_type>(v[i]);
          }};
}

// A field holding some members of one part of the state, in the order given;
// each value is cut to its member's width.
template <typename Pick, typename... Members>
Field MembersField(std::string key, std::uint32_t maxValue, Pick pick, Members... members) {
  // One value per member; maxValue bounds all of them at once, and set assigns them in the order
  // the member pointers were given.
  constexpr std::size_t n = sizeof...(Members);
  return {std::move(key), n, n, maxValue,
          [pick, members...](const RadioState& s) {
            const auto& part = pick(s);
            return Values{static_cast<std::uint32_t>(part.*members)...};
          },
          [pick, members...](RadioState& s, const Values& v) {
            auto& part = pick(s);
            std::size_t i = 0;
            ((part.*members = static_cast<std::remove_cvref_t<decltype(part.*members)>>(v[i++])), ...);
          }};
}

// The version string as one value per byte, 0 to 98 of them; an empty version is written as the
// key with no values and read back as empty.
Field VersionField() {
  return {"version", 0, kMaxVersionLength, 0xFF,
          [](const RadioState& s) {
            Values v;
            for (char c : s.basic.version) v.push_back(static_cast<unsigned char>(c));
            return v;
          },
          [](RadioState& s, const Values& v) {
            s.basic.version.clear();
            for (auto b : v) s.basic.version.push_back(static_cast<char>(b));
          }};
}

// The reading script: five values per answer (field strength, supply, data
// quality, SQ threshold value, standing wave).
constexpr std::size_t kReadingSetValues = 5;

Field ReadingScriptField() {
  Field field{"readings", 0, kReadingSetValues * kMaxScriptedReadings, 0xFFFF,
              [](const RadioState& s) {
                Values v;
                for (const ReadingSet& r : s.production.readingScript) {
                  v.insert(v.end(), {r.fieldStrength, r.supply, r.dataQuality, r.squelch, r.standingWave});
                }
                return v;
              },
              [](RadioState& s, const Values& v) {
                s.production.readingScript.clear();
                // Only whole groups of five become sets; check has already refused a count that is
                // not a multiple of five.
                for (std::size_t i = 0; i + kReadingSetValues <= v.size(); i += kReadingSetValues) {
                  s.production.readingScript.push_back(
                      {static_cast<std::uint16_t>(v[i]), static_cast<std::uint16_t>(v[i + 1]),
                       static_cast<std::uint8_t>(v[i + 2]), static_cast<std::uint16_t>(v[i + 3]),
                       static_cast<std::uint16_t>(v[i + 4])});
                }
              }};
  field.check = [](const Values& v) -> std::string {
    if (v.size() % kReadingSetValues != 0) return "readings needs five values per answer";
    // Data quality is the third value of each group, at indexes 2, 7, 12 and so on; a bad value at
    // index 7 is reported for answer 7 / 5 + 1 = 2.
    for (std::size_t i = 2; i < v.size(); i += kReadingSetValues) {
      if (v[i] > 0xFF) return "data quality of answer " + std::to_string(i / kReadingSetValues + 1) + " above FF";
    }
    return {};
  };
  // It is the only optional field; every other key must appear in a file.
  field.optional = true;
  return field;
}

// The order here is the order of the lines SerializeState writes. Keys must be distinct, since
// ParseState's index keeps only the first field of a given key; channel and dispatch keys count
// from 1, tuning keys from 0.
std::vector<Field> MakeFields() {
  std::vector<Field> f;
  const auto basic = [](auto& s) -> auto& { return s.basic; };
  const auto user = [](auto& s) -> auto& { return s.user; };
  const auto production = [](auto& s) -> auto& { return s.production; };
  f.push_back(VersionField());
  f.push_back(ArrayField("common", 0xFF, [](auto& s) -> auto& { return s.basic.common; }));
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    f.push_back(MembersField("channel." + std::to_string(i + 1), 0xFFFFFF,
                             [i](auto& s) -> auto& { return s.basic.channels[i]; }, &Channel::transmit,
                             &Channel::receive, &Channel::function));
  }
  f.push_back(MembersField("manual_power", 0xFF, basic, &BasicInfo::manualPower));
  f.push_back(MembersField("identity_code", 0xFFFFFF, user, &UserInfo::identityCode));
  f.push_back(ArrayField("owner_name", 0xFF, [](auto& s) -> auto& { return s.user.ownerName; }));
  f.push_back(ArrayField("owner_info", 0xFF, [](auto& s) -> auto& { return s.user.ownerInfo; }));
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    f.push_back(MembersField("dispatch." + std::to_string(i + 1), 0xFF,
                             [i](auto& s) -> auto& { return s.user.dispatch[i]; }, &DispatchParameters::dispatchNumber,
                             &DispatchParameters::staffNumber, &DispatchParameters::radioType));
  }
  f.push_back(MembersField("key_times", 0xFFFF, [](auto& s) -> auto& { return s.user.keys; },
                           &KeySettings::longPressMs, &KeySettings::combinationMs, &KeySettings::testIntervalMs));
  f.push_back(ArrayField("key_flags", 0xFF, [](auto& s) -> auto& { return s.user.keys.keys; }));
  f.push_back(ArrayField("band", 0xFFFFFF, [](auto& s) -> auto& { return s.production.band; }));
  f.push_back(MembersField("operating", 0xFFFFFF, production, &ProductionInfo::bandSelector,
                           &ProductionInfo::operatingTransmit, &ProductionInfo::operatingReceive));
  for (std::size_t i = 0; i < kTuningSetCount; ++i) {
    f.push_back(ArrayField("tuning." + std::to_string(i), 0xFF,
                           [i](auto& s) -> auto& { return s.production.tuning[i]; }));
  }
  f.push_back(MembersField("monitoring", 0xFFFF, [](auto& s) -> auto& { return s.production.monitoring; },
                           &Monitoring::fieldStrength, &Monitoring::supply, &Monitoring::dataQuality,
                           &Monitoring::squelchLevel, &Monitoring::standingWave));
  f.push_back(MembersField("transmitter", 0xFF, production, &ProductionInfo::transmitting,
                           &ProductionInfo::transmitMode));
  f.push_back(MembersField("machine", 0xFFFFFF, production, &ProductionInfo::machineType,
                           &ProductionInfo::machineCode));
  f.push_back(MembersField("squelch", 0xFFFF, production, &ProductionInfo::fieldStrengthLevel,
                           &ProductionInfo::squelchSelector, &ProductionInfo::squelchThreshold));
  f.push_back(ReadingScriptField());
  return f;
}

const std::vector<Field>& Fields() {
  // Built on first use and shared by every later call; the language makes that first
  // initialisation happen once even with several threads.
  static const std::vector<Field> fields = MakeFields();
  return fields;
}

// Strips blanks and tabs at both ends and a carriage return at the end, so lines ending in CR LF
// parse too.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Plain hexadecimal digits in either case, with no prefix or sign; at most eight of them, so the
// result always fits 32 bits: "3C" gives 60, "0x3C" fails.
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

// Reads errno, so it must be called before any other call can change it.
std::string Reason() { return std::strerror(errno); }

}  // namespace

std::string SerializeState(const RadioState& state) {
  std::string out = "# trainradio-sim radio state: key=values, hexadecimal\n";
  // Room for a blank, eight hexadecimal digits and the terminating zero.
  char hex[16];
  for (const Field& f : Fields()) {
    out += f.key;
    out += '=';
    bool first = true;
    for (auto v : f.get(state)) {
      // Values come out in uppercase hexadecimal without leading zeros, blank-separated: bytes 00
      // 01 3C are written as "0 1 3C".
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
  // Fields are set into this separate state, so a failure half-way returns the default radio in
  // result rather than a partly read one.
  RadioState state = DefaultRadioState();
  std::size_t lineNumber = 0;
  // Returns a copy of result with the error set, prefixed by the 1-based number of the line being
  // read; blank and comment lines are counted too.
  auto fail = [&](const std::string& why) {
    result.error = "line " + std::to_string(lineNumber) + ": " + why;
    return result;
  };
  while (!text.empty()) {
    ++lineNumber;
    const auto end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // A last line without a newline is taken whole; a text ending in a newline stops there without
    // counting an extra empty line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return fail("expected key=values");
    const std::string_view key = Trim(line.substr(0, eq));
    const auto it = index.find(key);
    if (it == index.end()) return fail("unknown key \"" + std::string(key) + "\"");
    // A second line for the same key is refused rather than letting the later one win.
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
    // Fixed-size fields name their exact count and variable ones their upper bound, e.g. "common
    // needs 12 value(s), found 11".
    if (values.size() < field.minCount || values.size() > field.maxCount) {
      return fail(field.key + " needs " +
                  (field.minCount == field.maxCount ? std::to_string(field.minCount)
                                                    : "at most " + std::to_string(field.maxCount)) +
                  " value(s), found " + std::to_string(values.size()));
    }
    if (field.check) {
      if (const std::string why = field.check(values); !why.empty()) return fail(why);
    }
    field.set(state, values);
  }
  // After the last line, a required key that never appeared fails; this error has no line number
  // since no line is at fault.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (!seen[i] && !Fields()[i].optional) {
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
  // A file above kMaxStateFileSize is handled below as damaged, like one that fails to parse.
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
    // A directory, a special file or a system error makes the path unusable; such a file is not
    // moved aside.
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
  // RENAME_NOREPLACE makes the rename fail with EEXIST rather than overwrite an earlier damaged
  // copy.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL or ENOSYS means the flag or the call is not available here; any other failure is passed
  // on through errno.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the flag: a hard link is just as unwilling to replace.
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  // Once the new name links to the file, removing the old name completes the move.
  return ::unlink(from.c_str());
}

}  // namespace

// Names the copy FILE.broken-<date>-<time> in local time; when that name is taken within the same
// second it tries the suffixes -2, -3 and so on up to -100. Only EEXIST moves on to the next name;
// any other error, or every name taken, leaves the file where it is and returns an empty string
// with error set.
std::string KeepDamagedStateFile(const std::string& path, std::time_t now, std::string& error) {
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  // The format gives 15 characters, well within the buffer.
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
  // The loaded state is the default radio for every outcome but kLoaded, so kFresh and kRecovered
  // start from it.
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
      // An unusable path refuses the start without touching the file.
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

// Writes the whole serialised state through ReplaceFileAtomically; returns an empty string on
// success, else a message naming the path and the reason.
std::string SaveStateFile(const std::string& path, const RadioState& state) {
  const int error = ReplaceFileAtomically(path, SerializeState(state));
  if (error == 0) return {};
  return "cannot write state file " + path + ": " +
         (error == kNotARegularFile ? std::string("not a regular file") : std::strerror(error));
}

}  // namespace trainradio::sim
