#pragma once
// The production-test parameter file: the eight band frequencies and the six
// stored parameter sets, section "ProTest", one key per value, 50 keys.

#include <array>
#include <string>
#include <vector>

#include "core/ini_profile.h"
#include "protest/protest_commands.h"

namespace trainradio::protest {

inline constexpr const char* kParameterSection = "ProTest";
inline constexpr std::size_t kParameterFileKeyCount = kBandCount + kSetCount * kFieldCount;

// Frequency key of each band frequency, in wire order (low tx, low rx, ...).
extern const std::array<const char*, kBandCount> kBandKeys;

// The order in which the band frequencies are written and read.
extern const std::array<std::size_t, kBandCount> kBandFileOrder;

// Key of one parameter of one set, "功率控制A1".
std::string ParameterKey(std::size_t field, std::size_t set);

// The 50 keys of the file's section, in the order they are written:
// frequencies, then A1..C2 field by field.
std::vector<IniProfile::KeyValue> ParameterFileValues(const BandTexts& band, const ParameterSets& sets);

// Writes ParameterFileValues into the file's section with one replace of the
// file; a failure writes nothing and names the file and reason.
ProfileResult SaveParameterFile(const std::string& path, const BandTexts& band,
                                const ParameterSets& sets);

// A value of the file that cannot go to a radio as it stands.
struct FileValueProblem {
  std::string key;
  int line = 0;       // 1-based line of the key in the file
  std::string text;   // why, e.g. "300 超出范围，应为 0~255"
};

// What a parameter file holds, as the page loads it.
struct ParameterFileContent {
  BandTexts band;                        // "" for a missing key
  ParameterSets sets{};                  // 0 for a missing or empty key; slots the
                                         // file does not hold keep what they had
  std::vector<std::string> missingKeys;  // in file order
  std::vector<FileValueProblem> badValues;
  bool complete() const { return missingKeys.empty() && badValues.empty(); }
};

enum class ParameterFileError {
  kNone,
  kUnreadable,  // missing, not a regular file, no permission, ...
  kNotOfKind,   // no "ProTest" section, or none of the 50 keys
};

struct ParameterFileResult {
  ParameterFileError error = ParameterFileError::kNone;
  std::string message;  // names the file and the reason
  bool ok() const { return error == ParameterFileError::kNone; }
};

// Reads the 50 keys with one reading of the file into `content` (whose sets
// come in as the page holds them). Frequencies are taken as written,
// parameters by their leading digits (a sign allowed), as older tools read
// them; every value that could not be sent as written is listed with its
// line. On failure `content` is left as it was.
ParameterFileResult ReadParameterFile(const std::string& path, ParameterFileContent& content);

// The notice after a file was opened with gaps or bad values; "" for a
// complete file.
std::string ParameterFileNotice(const std::string& path, const ParameterFileContent& content);

// "key（第 n 行）：why", one per bad value.
std::string ProblemLine(const FileValueProblem& problem);

}  // namespace trainradio::protest
