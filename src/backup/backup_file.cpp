/*
 * Writes and reads backup files: one INI file holding the parameter file's section plus an own
 * section with header values, a frame count, a check value, a part list and one hex text per
 * frame. Save builds the whole text in memory and writes it at once. SaveNew stamps the time and
 * machine code, picks a free name, saves, and then calls Prune. Load rejects the file if anything
 * is wrong. It checks key lines, then every frame, and only when all frames are whole does it
 * check the parts and the recorded check value and part list. Prune recognises backups by the
 * stamp that FileName puts into names and BackupStamp reads back.
 */
#include "backup/backup_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/directories.h"
#include "core/ini_key_lines.h"
#include "core/temp_files.h"

namespace trainradio::backup {

namespace {

namespace fs = std::filesystem;

// Room for the hex text of a frame of up to 1024 bytes (two digits per byte), plus one.
constexpr std::size_t kFrameTextSize = 2 * 1024 + 1;
// Upper bound on FrameCount in Load; a larger count is treated like a missing one.
constexpr std::size_t kMaxFrames = 1024;
// What older versions wrote a backup into before renaming it.
constexpr std::string_view kPartialSuffix = ".partial";
// A part's name is at most a few dozen bytes.
constexpr std::size_t kPartsTextSize = kMaxFrames * 64 + 1;

// The time stamp of a name as FileName makes it ("KIND-YYYYMMDD-HHMMSS-…ini"),
// or "" for any other name.
std::string BackupStamp(const std::string& name) {
  // Stays 0 unless the name starts with one of the two kinds, and 0 makes the check below return
  // "".
  std::size_t at = 0;
  for (const char* kind : {"terminal-", "protest-"}) {
    if (name.rfind(kind, 0) == 0) at = std::strlen(kind);
  }
  constexpr std::size_t kStamp = 15;  // YYYYMMDD-HHMMSS
  // Needs the kind, 15 stamp characters, the '-' after them and ".ini". For
  // "terminal-20261215-193600-0810001.ini", at is 9, so the name must be at least 29 bytes long.
  if (at == 0 || name.size() < at + kStamp + 1 + 4 || name.compare(name.size() - 4, 4, ".ini") != 0) return {};
  for (std::size_t i = 0; i < kStamp; ++i) {
    const char c = name[at + i];
    // Stamp position 8 must be the '-' between date and time; every other position must be a
    // digit.
    if (i == 8 ? c != '-' : (c < '0' || c > '9')) return {};
  }
  // The stamp must be followed by '-', so a name like "terminal-20261215-1936001.ini" is rejected.
  // With the example above this returns "20261215-193600".
  if (name[at + kStamp] != '-') return {};
  return name.substr(at, kStamp);
}

ProfileResult Failure(const std::string& text) { return {ProfileError::kIoError, text}; }

// True for "<backup name>.partial", where the name before the suffix passes BackupStamp; any other
// ".partial" file is not one of ours.
bool IsPartialBackup(const std::string& name) {
  return name.size() > kPartialSuffix.size() &&
         name.compare(name.size() - kPartialSuffix.size(), kPartialSuffix.size(), kPartialSuffix) == 0 &&
         !BackupStamp(name.substr(0, name.size() - kPartialSuffix.size())).empty();
}

}  // namespace

// Works byte by byte, so each byte of a multibyte character becomes its own '_'. For example,
// "/dev/ttyUSB0" gives "_dev_ttyUSB0". An empty text gives "_" so the name keeps its
// dash-separated shape.
std::string SafeNamePart(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    out += plain ? c : '_';
  }
  return out.empty() ? std::string("_") : out;
}

std::string LocalTimeText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[32];
  // Fills the buffer through the thread-safe localtime_r; the 19-character result fits in 32
  // bytes.
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return buffer;
}

std::string FileName(std::string_view kind, std::time_t when, std::string_view machineOrPort) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  // The "%Y%m%d-%H%M%S" layout is the 15-character stamp that BackupStamp checks, so pruning can
  // find files named here.
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return SafeNamePart(kind) + "-" + stamp + "-" + SafeNamePart(machineOrPort) + ".ini";
}

ProfileResult EnsureDirectory(const std::string& directory) {
  ProfileResult made = MakeDirectories(directory);
  // Keeps MakeDirectories' result code and only puts the folder in front of its message.
  if (!made.ok()) made.message = "无法建立备份目录 " + directory + ": " + made.message;
  return made;
}

ProfileResult Save(const std::string& path, const FileSection& file, const Backup& backup) {
  // A parameter section that could not be built stops the save before any file is touched.
  if (!file.result.ok()) return file.result;
  std::vector<std::string> texts;
  for (const Bytes& frame : backup.frames) texts.push_back(HexText(frame));
  // Check is computed over the same hex texts written as frame keys, which is what Load compares
  // against.
  std::vector<IniProfile::KeyValue> own{{"Kind", backup.header.kind},
                                        {"Time", backup.header.time},
                                        {"MachineCode", backup.header.machineCode},
                                        {"Port", backup.header.port},
                                        {"Version", backup.header.version},
                                        {"Parts", PartList(backup.parts)},
                                        {"FrameCount", std::to_string(backup.frames.size())},
                                        {"Check", CheckValue(texts)}};
  // Frame keys are 1-based, matching ReadFrames' Frame1..FrameCount.
  for (std::size_t i = 0; i < texts.size(); ++i) own.emplace_back(FrameKey(i + 1), texts[i]);
  // The parameter file's section goes first, then the own section is added to that text; either
  // step fails on an invalid section or key name.
  std::optional<std::string> content = WithStrings("", file.name, file.keys);
  if (content) content = WithStrings(*content, kSection, own);
  if (!content) return Failure("无法保存备份 " + path + ": 节名或键名无效");
  // One whole-file write of the complete text, so a failed save leaves no partial backup.
  return WriteWholeFile(path, *content);
}

Backup Of(const std::string& kind, const std::string& port, const std::string& version, const RadioImage& image) {
  Backup backup;
  backup.header.kind = kind;
  backup.header.port = port;
  backup.header.version = version;
  // Map order (code, then index) fixes the frame order; frames and parts stay parallel, one name
  // per frame.
  for (const auto& [part, frame] : image.parts()) {
    backup.frames.push_back(frame);
    backup.parts.push_back(image.codec().partName(part));
  }
  return backup;
}

Saved SaveNew(const Place& place, Backup backup, std::optional<std::uint32_t> machineCode,
              const std::function<FileSection()>& fileSection) {
  const std::time_t now = std::time(nullptr);
  backup.header.time = LocalTimeText(now);
  backup.header.machineCode.clear();
  if (machineCode) {
    char code[16];
    // Zero-pads to at least seven digits, for example 810001 becomes "0810001". The same text goes
    // into the header and the file name.
    std::snprintf(code, sizeof code, "%07u", static_cast<unsigned>(*machineCode));
    backup.header.machineCode = code;
  }
  Saved saved{EnsureDirectory(place.directory), {}};
  // Returns before fileSection is called if the folder cannot be made.
  if (!saved.result.ok()) return saved;
  const std::string name =
      FileName(backup.header.kind, now, machineCode ? backup.header.machineCode : backup.header.port);
  saved.path = place.directory + "/" + name;
  // Two writes within one second keep both backups.
  for (int n = 2; ::access(saved.path.c_str(), F_OK) == 0 && n < 100; ++n) {
    saved.path = place.directory + "/" + name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".ini";
  }
  saved.result = Save(saved.path, fileSection(), backup);
  // Pruning follows only a successful save, so a failed save never costs an older backup.
  if (saved.result.ok()) Prune(place.directory, place.keep);
  return saved;
}

namespace {

// The frames of Frame001 to Frame`count` as their texts stand; a frame that
// is not a whole checked frame is named in `problems`.
std::vector<Bytes> ReadFrames(const IniSnapshot& file, std::size_t count, std::vector<std::string>& texts,
                              std::vector<std::string>& problems) {
  std::vector<std::string> keys;
  for (std::size_t i = 1; i <= count; ++i) keys.push_back(FrameKey(i));
  // Returns one text per key, "" for a missing key, so texts stays indexable by frame number minus
  // one.
  texts = file.ReadStrings(kSection, keys, "", kFrameTextSize);
  std::vector<Bytes> frames;
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<Bytes> frame = FromHexText(texts[i]);
    // A frame must decode, be longer than the header, and pass its check byte. An empty text
    // decodes to no bytes and fails here.
    if (!frame || frame->size() < frame::kHeaderLength + 1 || !VerifyFrame(*frame, frame->size())) {
      // An empty text is reported as missing, anything else as damaged. Bad frames are skipped, so
      // fewer than count frames come back.
      problems.push_back(keys[i] + (texts[i].empty() ? " 缺失" : " 已损坏"));
      continue;
    }
    frames.push_back(std::move(*frame));
  }
  return frames;
}

// The recorded check value and part list against the frames: both there and
// matching, or (a backup from before them) neither there.
void CompareRecorded(const IniSnapshot& file, const IniSectionLines& lines, const std::vector<std::string>& texts,
                     const std::vector<std::string>& names, std::vector<std::string>& problems) {
  // Key presence is looked up by lowercase name in the key-line index.
  const bool hasCheck = lines.keys.count("check") > 0, hasParts = lines.keys.count("parts") > 0;
  // Exactly one of the two keys means a damaged file; both absent is the older format and is
  // accepted.
  if (hasCheck != hasParts) problems.push_back(std::string("缺少 ") + (hasCheck ? "Parts" : "Check") + " 键");
  // Compares the recorded value with one computed from the texts exactly as read, so any edit to a
  // frame key's text (even its letter case) shows here.
  if (hasCheck && file.ReadString(kSection, "Check", "") != CheckValue(texts)) {
    problems.push_back("Check 校验值与备份的帧不符：帧已被改动、删除或增添");
  }
  const std::string recorded = file.ReadString(kSection, "Parts", "", kPartsTextSize);
  // names comes from FrameProblems, so this compares the recorded list with the parts the frames
  // actually carry.
  if (hasParts && recorded != PartList(names)) {
    problems.push_back("Parts 所列的部分（" + recorded + "）与备份的帧（" + PartList(names) + "）不符");
  }
}

// The path followed by each problem on its own line, which is the error text Load returns.
std::string Sentence(const std::string& path, const std::vector<std::string>& problems) {
  std::string text = path + ":";
  for (const std::string& p : problems) text += "\n" + p;
  return text;
}

}  // namespace

std::optional<Backup> Load(const std::string& path, const BackupKind& kind, std::string& error) {
  const IniSnapshot file = IniProfile(path).Snapshot();
  if (!file.result().ok()) {
    // Falls back to a generic message when the snapshot gives none.
    error = file.result().message.empty() ? path + ": 无法读取" : file.result().message;
    return std::nullopt;
  }
  Backup backup;
  Header& h = backup.header;
  h.kind = file.ReadString(kSection, "Kind", "");
  // Rejected before any frame is read, so a backup of the other kind gives a short error instead
  // of a list of problems.
  if (h.kind != kind.name) {
    error = path + ": 不是" + kind.label + "备份";
    return std::nullopt;
  }
  h.time = file.ReadString(kSection, "Time", "");
  h.machineCode = file.ReadString(kSection, "MachineCode", "");
  h.port = file.ReadString(kSection, "Port", "");
  h.version = file.ReadString(kSection, "Version", "");
  // A missing or non-numeric FrameCount reads as 0 and fails the range check below.
  const int count = file.ReadInt(kSection, "FrameCount", 0);
  if (count <= 0 || static_cast<std::size_t>(count) > kMaxFrames) {
    error = path + ": 备份中没有电台数据";
    return std::nullopt;
  }
  const IniSectionLines lines = IniKeyLines(path, kSection);
  // Key-line problems (duplicates, frame keys beyond count) come first in the error.
  std::vector<std::string> problems = KeyLineProblems(lines, static_cast<std::size_t>(count));
  std::vector<std::string> texts;
  backup.frames = ReadFrames(file, static_cast<std::size_t>(count), texts, problems);
  // Part and recorded-value checks need every frame; with a frame missing, only the frame problems
  // are reported.
  if (backup.frames.size() == static_cast<std::size_t>(count)) {
    // What the recorded values say first, then what is wrong with the parts.
    const std::vector<std::string> parts = FrameProblems(kind, backup.frames, backup.parts);
    CompareRecorded(file, lines, texts, backup.parts, problems);
    problems.insert(problems.end(), parts.begin(), parts.end());
  }
  if (!problems.empty()) {
    error = Sentence(path, problems);
    return std::nullopt;
  }
  // Reached only with no problems, so a present Check key here means it matched the frames.
  backup.checked = lines.keys.count("check") > 0;
  return backup;
}

std::vector<std::string> Prune(const std::string& directory, std::size_t keep) {
  struct Found {
    std::string name, stamp;
    fs::file_time_type written;
  };
  std::vector<Found> found;
  std::vector<std::string> removed;
  // Leftovers are cleared before listing, so they are not among the candidates.
  RemoveAbandonedTempFiles(directory);
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty loop instead of an exception.
  for (const auto& entry : fs::directory_iterator(directory, ec)) {
    std::string name = entry.path().filename().string();
    // Partial files are handled even when keep is 0, and never enter the found list or the
    // returned names.
    if (IsPartialBackup(name)) {
      RemoveIfAbandoned(directory, name, std::nullopt);
      continue;
    }
    if (keep == 0) continue;
    std::string stamp = BackupStamp(name);
    // Only regular files with a FileName-style stamp are counted, whatever the kind.
    if (stamp.empty() || !entry.is_regular_file(ec)) continue;
    found.push_back({std::move(name), std::move(stamp), entry.last_write_time(ec)});
  }
  // For example, keep 500 with 500 found removes nothing.
  if (found.size() <= keep) return removed;
  // Oldest first, the kinds together; within one second, by when each was written.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    // Fixed-width digits make the text comparison chronological; equal stamps (the "-2" names)
    // fall back to write time.
    return a.stamp != b.stamp ? a.stamp < b.stamp : a.written < b.written;
  });
  // Looks at the oldest size minus keep entries; with keep 2 and 5 found, that is indexes 0 to 2.
  for (std::size_t i = 0; i + keep < found.size(); ++i) {
    const fs::path path = fs::path(directory) / found[i].name;
    // Only what this program saved: a file of the same pattern is left alone.
    if (!IniKeyLines(path.string(), kSection).found) continue;
    // A failed remove is ignored and not reported.
    if (fs::remove(path, ec)) removed.push_back(found[i].name);
  }
  return removed;
}

std::string HexText(ByteView bytes) {
  // Uppercase digits, two per byte, high nibble first; for example, 0x3A gives "3A".
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

std::optional<Bytes> FromHexText(std::string_view text) {
  // An odd length cannot be whole bytes.
  if (text.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Accepts either letter case, though HexText writes only uppercase.
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  Bytes bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

}  // namespace trainradio::backup
