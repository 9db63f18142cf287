#pragma once
// The factory numbering kept in the serial-number file: the machine type, the
// last used sequence number, the batch and the allowed range.
//
// Every change happens under an exclusive lock on a lock file beside it, so two
// programs on one machine take turns. Claim persists a number before the caller
// sends it anywhere, so a crash can skip a number but never hand one out twice.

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

struct ClaimRequest {
  int typeIndex = -1;
  int sequence = 0;        // the number the page proposes
  std::string batch;
  int rangeStart = 0;
  int rangeEnd = 0;
};

enum class ClaimError { kNone, kOutOfRange, kFile };

struct ClaimResult {
  ClaimError error = ClaimError::kNone;
  int sequence = 0;        // kNone: the number issued; kOutOfRange: the next free one
  std::string message;     // kFile: names the file and the reason
  bool ok() const { return error == ClaimError::kNone; }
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

  // Issues a sequence number: the proposed one, or the number after the last
  // one the file records when that is not below it (another program, or an
  // earlier claim, has used it). A number outside the range is refused. On
  // success "Type", "SeroalPre" and "SeroalPreBatch" are on disk when this
  // returns; any failure to lock, read or write issues nothing.
  ClaimResult Claim(const ClaimRequest& request);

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
