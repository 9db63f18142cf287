#pragma once
// A backup of a radio: the parameter file an older tool opens, plus a section
// of our own with what the file does not hold (the frames the radio answered,
// its version and machine code), saved whole or not at all.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame.h"
#include "core/ini_profile.h"
#include "backup/backup_check.h"
#include "backup/radio_image.h"

namespace trainradio::backup {

inline constexpr const char* kSection = "TrainradioBackup";
inline constexpr std::size_t kDefaultKeep = 500;

struct Header {
  std::string kind;         // "terminal" or "protest"
  std::string time;         // local time, "2026-12-15 19:36:00"
  std::string machineCode;  // "" when the radio named none
  std::string port;         // the device the radio was read on
  std::string version;      // the radio's version text
};

struct Backup {
  Header header;
  std::vector<Bytes> frames;  // whole answers, check byte included
  // The part each frame holds, as its kind names it, in frame order.
  std::vector<std::string> parts;
  // Set by Load when the file's check value matched its frames; false for a
  // backup written before backups had one, whose frames were only found
  // consistent with its kind.
  bool checked = false;
};

// "terminal-20261215-193600-0810001.ini": kind, local time, then the machine
// code or else the port, with every character that could form a path or
// confuse a shell replaced by '_'.
std::string FileName(std::string_view kind, std::time_t when, std::string_view machineOrPort);
std::string SafeNamePart(std::string_view text);
std::string LocalTimeText(std::time_t when);

// Creates the folder and the parents that are missing, each with mode 0700;
// a folder that is there keeps its mode (it may be shared on purpose).
ProfileResult EnsureDirectory(const std::string& directory);

// The parameter file's part of a backup: its section and keys, or (result)
// why the radio's values could not be put into it.
struct FileSection {
  ProfileResult result;
  std::string name;
  std::vector<IniProfile::KeyValue> keys;
};

// Writes the parameter file's section and the backup's own section to `path`
// in one whole-file write: a failure, and a kill, leave no file.
ProfileResult Save(const std::string& path, const FileSection& file, const Backup& backup);

// The backup's own section, its frames checked before anything uses them;
// nullopt, with the file named and every reason on a line of its own, when
// the file cannot be read, is not a backup of `kind`, holds a damaged frame,
// a key line twice or a frame key outside FrameCount, frames whose check
// value or part list is not the one recorded, or parts a backup of `kind`
// does not hold as they are (see backup_check.h). A backup without a check
// value and part list loads when its frames are consistent with `kind`, with
// `checked` false.
std::optional<Backup> Load(const std::string& path, const BackupKind& kind, std::string& error);

// A backup of `kind` holding every answer of `image`, read on `port`; the
// time and machine code are SaveNew's to fill in.
Backup Of(const std::string& kind, const std::string& port, const std::string& version, const RadioImage& image);

// Said where a backup without a check value is used.
inline constexpr const char* kUncheckedText = "此备份没有校验值（旧版本程序所存），无法校验是否完整；其内容与备份种类一致";

// Where and how a new backup is kept.
struct Place {
  std::string directory;
  std::size_t keep = kDefaultKeep;
};

// Saves a new backup of `kind` in the place's folder, named by the time and
// the machine code or else the port (two within one second both stay), then
// prunes the oldest beyond the place's count. The path; the failure leaves no
// file.
struct Saved {
  ProfileResult result;
  std::string path;
};
Saved SaveNew(const Place& place, Backup backup, std::optional<std::uint32_t> machineCode,
              const std::function<FileSection()>& fileSection);

// Removes the oldest backups of the folder (by name, which sorts by time)
// beyond `keep`; 0 keeps all. The names removed. Also removes what saves cut
// short left there and nobody is writing any more: temporary files of ours,
// and "*.ini.partial" files older versions wrote a backup into, once they are
// kAbandonedAfter old (not among the names returned).
std::vector<std::string> Prune(const std::string& directory, std::size_t keep);

std::string HexText(ByteView bytes);
std::optional<Bytes> FromHexText(std::string_view text);

}  // namespace trainradio::backup
