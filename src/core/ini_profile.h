#pragma once
// Private INI files with the semantics of the classic profile functions: one key
// read or written at a time, the rest of the file kept as it was.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file_buffer.h"

namespace trainradio {

enum class ProfileError {
  kNone,
  kNotFound,        // file does not exist (reads: defaults are returned)
  kNotAFile,        // a directory or other non-regular file is in the way
  kNoPermission,    // cannot read, or cannot create or replace the file
  kIoError,         // other read/write failure (disk full, file too large, ...)
  kBadName,         // section or key cannot be stored in the file
};

struct ProfileResult {
  ProfileError error = ProfileError::kNone;
  std::string message;  // a human sentence naming the file and the reason (UTF-8)
  bool ok() const { return error == ProfileError::kNone; }
};

// A whole INI file read once, for reading many keys: every lookup goes to an
// index of its sections and keys, made on the first lookup in a section.
// Reads answer exactly as IniProfile's would have at the moment the snapshot
// was taken. Not for use by two threads at once.
class IniSnapshot {
 public:
  IniSnapshot(IniSnapshot&&) noexcept;
  IniSnapshot& operator=(IniSnapshot&&) noexcept;
  ~IniSnapshot();

  // A snapshot of bytes the caller has read from `path` already, so that a
  // file checked on its own is not read twice.
  static IniSnapshot OfContent(std::string path, std::string content);
  static IniSnapshot OfContent(std::string path, FileBuffer content);

  // The 1-based number of the first line that is neither a section header
  // ('[' and ']'), a key ('='), a comment (';' or '#') nor blank; 0 when
  // every line is one of those.
  std::size_t StrayLine() const;
  // The 1-based number of the first key line above every section header
  // (a key no read finds); 0 when there is none.
  std::size_t KeyBeforeSection() const;

  // How the file was read: kNone, kNotFound for a missing file (every read
  // gives its default), or the error of a file that cannot be read.
  const ProfileResult& result() const;

  // As IniProfile::ReadString and ReadInt.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue, std::size_t bufferSize = 255,
                         ProfileResult* result = nullptr) const;
  int ReadInt(std::string_view section, std::string_view key, int defaultValue,
              ProfileResult* result = nullptr) const;
  // Several keys of one section, each as ReadString gives it; a few keys of
  // a big section cost one pass over it instead of indexing all of its keys.
  std::vector<std::string> ReadStrings(std::string_view section, const std::vector<std::string>& keys,
                                       std::string_view defaultValue, std::size_t bufferSize = 255) const;

 private:
  friend class IniProfile;
  struct Impl;
  explicit IniSnapshot(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// One INI file on disk. Texts passed in and out are UTF-8; the file is GBK.
// Sections and keys match without regard to ASCII case (other characters match
// bytewise); surrounding blanks of names are ignored. Only the first section of
// a name counts, and in it the first line of a key. Lines starting with ';',
// lines without '=' and lines before the first section are never keys. Every
// write reads the file once, changes its lines and replaces the file
// atomically (a new file beside it, fsync, rename; mode kept), keeping all
// other bytes as they were: order, comments, unknown sections and keys, bytes
// that are not GBK, and line ends (new lines take the file's line end, CRLF
// for a new file). A file that cannot be read is never replaced. The new file
// is written unnamed where the file system allows it, else under a temporary
// name of its writer's, which the next save in the folder removes once that
// writer is gone, so that a save cut short leaves no stray file for long.
class IniProfile {
 public:
  explicit IniProfile(std::string path);

  const std::string& path() const { return path_; }

  // From now on every file this profile writes gets exactly `mode` and belongs
  // to the user who writes it, whatever the old file had: for a file that
  // others must be able to trust, such as an administrator's.
  void SetExactWriteMode(unsigned mode) { exactMode_ = mode; }

  // The whole file, read and split once, for reading many keys.
  IniSnapshot Snapshot() const;

  // Value of section/key as a buffer of `bufferSize` characters would hold it
  // (at most bufferSize - 1 bytes of GBK, cut on a character boundary), or
  // `defaultValue` as given when the file, section or key is missing or
  // unreadable. Surrounding blanks and one pair of enclosing quotes are
  // removed; bytes that are not GBK come back as U+FFFD. `result` gets kNone
  // for a missing section or key, kNotFound for a missing file, and the error
  // for a file that cannot be read.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue, std::size_t bufferSize = 255,
                         ProfileResult* result = nullptr) const;

  // Several keys of one section from one reading of the file: each value as
  // ReadString would give it ("" for a missing key) and the 1-based number of
  // the key's line (0 when missing). `sectionFound`, when given, tells whether
  // the section exists at all. A file that cannot be read (or is missing:
  // kNotFound) fills nothing.
  struct KeyAtLine {
    std::string value;
    int line = 0;
  };
  ProfileResult ReadKeys(std::string_view section, const std::vector<std::string>& keys,
                         std::vector<KeyAtLine>& out, bool* sectionFound = nullptr,
                         std::size_t bufferSize = 255) const;

  // Integer value as the classic integer read gives it: leading blanks, optional
  // sign, leading decimal digits (clamped to the int range); `defaultValue` when
  // the key is missing or its value empty; 0 when the value has no leading digits.
  int ReadInt(std::string_view section, std::string_view key, int defaultValue,
              ProfileResult* result = nullptr) const;

  // Writes section/key = value, creating file and section when missing: a new
  // section goes to the end of the file, a new key after the last line of its
  // section. CR, LF and NUL are removed from the value so that it stays one
  // line; a character GBK lacks is written as '?'. A section or key that is
  // empty, holds CR, LF or NUL, is not expressible in GBK, or (key only) holds
  // '=' or begins with ';' or '[' is refused with kBadName.
  ProfileResult WriteString(std::string_view section, std::string_view key,
                            std::string_view value);

  using KeyValue = std::pair<std::string, std::string>;
  // Writes several keys of one section as WriteString would one after the
  // other, but reads and replaces the file once: either every key reaches
  // the disk or, on failure, none does.
  ProfileResult WriteStrings(std::string_view section, const std::vector<KeyValue>& values);

  // Removes the key's line (no error, and no file created, when absent).
  ProfileResult DeleteKey(std::string_view section, std::string_view key);

 private:
  std::string path_;
  std::optional<unsigned> exactMode_;
};

// The bytes of `content` (a GBK INI text; "" for a new file) after
// IniProfile::WriteStrings(section, values), for a file that is put together
// before it is written whole; nullopt when a name cannot be stored (kBadName).
std::optional<std::string> WithStrings(std::string_view content, std::string_view section,
                                       const std::vector<IniProfile::KeyValue>& values);

// Replaces the file at `path` with `content` as a whole, the way the profile's
// own saves do: readers and crashes see the old file or the new one, never
// half of it. Keeps an existing file's mode.
ProfileResult WriteWholeFile(const std::string& path, std::string_view content);

}  // namespace trainradio
