#include "protest/protest_parameter_file.h"

namespace trainradio::protest {

namespace {
constexpr std::size_t kValueBuffer = 255;
}

const std::array<const char*, kBandCount> kBandKeys{
    "发射频率01", "接收频率01", "发射频率02", "接收频率02",
    "发射频率03", "接收频率03", "发射频率06", "接收频率06",
};

// Transmit keys first, then receive keys.
const std::array<std::size_t, kBandCount> kBandFileOrder{0, 2, 4, 6, 1, 3, 5, 7};

std::string ParameterKey(std::size_t field, std::size_t set) {
  return std::string(kParameterFields[field].name) + kSetNames[set];
}

ProfileResult SaveParameterFile(const std::string& path, const BandTexts& band,
                                const ParameterSets& sets) {
  IniProfile profile(path);
  std::vector<IniProfile::KeyValue> values;
  for (const std::size_t i : kBandFileOrder) values.emplace_back(kBandKeys[i], band[i]);
  for (std::size_t set = 0; set < kSetCount; ++set) {
    for (std::size_t field = 0; field < kFieldCount; ++field) {
      const int value = sets[set].slots[kParameterFields[field].slot];
      values.emplace_back(ParameterKey(field, set), std::to_string(value));
    }
  }
  // The keys in their order, with one replace of the file.
  return profile.WriteStrings(kParameterSection, values);
}

ProfileResult LoadParameterFile(const std::string& path, BandTexts& band, ParameterSets& sets) {
  const IniSnapshot profile = IniProfile(path).Snapshot();
  BandTexts loadedBand;
  ParameterSets loadedSets = sets;
  ProfileResult first;
  for (const std::size_t i : kBandFileOrder) {
    ProfileResult r;
    loadedBand[i] = profile.ReadString(kParameterSection, kBandKeys[i], "", kValueBuffer, &r);
    if (!r.ok() && r.error != ProfileError::kNotFound) return r;
  }
  for (std::size_t set = 0; set < kSetCount; ++set) {
    for (std::size_t field = 0; field < kFieldCount; ++field) {
      ProfileResult r;
      loadedSets[set].slots[kParameterFields[field].slot] =
          profile.ReadInt(kParameterSection, ParameterKey(field, set), 0, &r);
      if (!r.ok() && r.error != ProfileError::kNotFound) return r;
    }
  }
  band = loadedBand;
  sets = loadedSets;
  return {};
}

}  // namespace trainradio::protest
