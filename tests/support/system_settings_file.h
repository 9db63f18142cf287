#pragma once
// An administrator's settings file in a temporary directory that
// $XDG_CONFIG_DIRS can name, and hashes to put into it.

#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/system_settings.h"

namespace trainradio::testing {

// True when this machine has a real system file, which comes before any
// directory a test can name: such tests skip rather than read it.
inline bool MachineHasSystemSettings() {
  struct stat info {};
  const std::string path = std::string(SystemSettings::kFixedDirectory) + "/" + SystemSettings::kRelativePath;
  return ::lstat(path.c_str(), &info) == 0;
}

// Writes `content` as the system file under `root`; returns the directory to
// put into $XDG_CONFIG_DIRS.
inline std::string WriteSystemSettings(const std::string& root, const std::string& content) {
  const std::string dir = root + "/xdg";
  std::filesystem::create_directories(dir + "/trainradio");
  ::chmod((dir + "/trainradio").c_str(), 0755);  // as an administrator leaves it, whatever the umask
  std::ofstream(dir + "/" + SystemSettings::kRelativePath, std::ios::binary) << content;
  return dir;
}

inline std::string SystemSettingsPath(const std::string& xdgDir) {
  return xdgDir + "/" + SystemSettings::kRelativePath;
}

// A password hash as the program stores it.
inline std::string HashOf(const std::string& password) {
  if (::sodium_init() < 0) return {};
  char hash[crypto_pwhash_STRBYTES] = {};
  if (::crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) != 0) {
    return {};
  }
  return hash;
}

}  // namespace trainradio::testing
