#pragma once
// The factory numbering kept in the serial-number file: the machine type, the
// last used sequence number, the batch and the allowed range.
//
// Every change happens under an exclusive lock on a lock file beside it, so two
// programs on one machine take turns. Which machine codes were issued is the
// records journal's to guard; this file keeps what older tools expect to find.

#include <chrono>
#include <optional>
#include <string>

#include "core/ini_profile.h"

namespace trainradio::protest {

inline constexpr const char* kSerialSection = "ProTestSerial";
inline constexpr const char* kKeyType = "Type";
inline constexpr const char* kKeyLastSequence = "SeroalPre";
inline constexpr const char* kKeyBatch = "SeroalPreBatch";
inline constexpr const char* kKeyRangeStart = "SeroalStart";
inline constexpr const char* kKeyRangeEnd = "SeroalEnd";

// What the page shows from the file at start.
struct SerialNumbering {
  int typeIndex = 0;
  std::string nextSequence = "0001";  // "%04d" of the last used number plus one
  std::string batch = "0";
  std::string rangeStart = "0000";
  std::string rangeEnd = "1000";
};

class SerialNumberFile {
 public:
  static constexpr std::chrono::milliseconds kDefaultLockWait{3000};

  // `lockWait`: how long a change waits for another program's lock before it
  // gives up and reports the file as busy.
  explicit SerialNumberFile(std::string path, std::chrono::milliseconds lockWait = kDefaultLockWait);

  const std::string& path() const { return profile_.path(); }

  // Reads the file; a missing file gives the defaults. `result` reports a file
  // that exists but cannot be read (the defaults are returned then).
  SerialNumbering Load(ProfileResult* result = nullptr) const;

  // Writes what an initialise used, as older tools expect to find it: "Type",
  // "SeroalPre" (the sequence text as used) and "SeroalPreBatch", under the
  // lock, all or none. The number is not checked here: the records journal
  // guards machine codes.
  ProfileResult RecordUse(int typeIndex, const std::string& sequence, const std::string& batch);

  // Writes the five keys (range start and end, the sequence text as the last
  // used number, batch, type) under the lock; the first failure stops it.
  ProfileResult SaveRange(const std::string& rangeStart, const std::string& rangeEnd,
                          const std::string& sequence, const std::string& batch, int typeIndex);

 private:
  IniProfile profile_;
  std::chrono::milliseconds lockWait_;
};

}  // namespace trainradio::protest
