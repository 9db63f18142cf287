/*
 * Reads and replaces INI files for IniProfile and turns each failure into a ProfileResult. The
 * result's error is a category, and its message reads verb, path, a colon and the reason. Read
 * failures come from ReadBoundedFile, which is capped at kMaxFileSize. Write failures are the
 * errno that ReplaceFileAtomically returns, mapped through ErrnoError.
 */
#include "core/ini_file_io.h"

#include <cerrno>

#include "core/bounded_file.h"
#include "core/errno_text.h"
#include "core/file_replace.h"

namespace trainradio {
namespace ini_detail {

ProfileError ErrnoError(int err) {
  // Permission and read-only errors, a missing path and a wrong file type on the path each get
  // their own category; any other errno, such as ENOSPC, becomes kIoError.
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ProfileError::kNoPermission;
    case ENOENT:
      return ProfileError::kNotFound;
    case ENOTDIR:
    case EISDIR:
      return ProfileError::kNotAFile;
    default:
      return ProfileError::kIoError;
  }
}

ProfileResult Failure(ProfileError error, std::string_view verb, const std::string& path,
                      std::string_view reason) {
  ProfileResult r;
  r.error = error;
  r.message = std::string(verb) + " " + path + ": " + std::string(reason);
  return r;
}


ProfileResult WriteFailure(const std::string& path, int err) {
  return Failure(ErrnoError(err), kWriteVerb, path, ErrnoText(err));
}

ProfileResult LoadFile(const std::string& path, FileBuffer& content, struct stat* info,
                       std::string_view verb) {
  const FileReadResult read = ReadBoundedFile(path, kMaxFileSize, content, info);
  switch (read.error) {
    case FileReadError::kNone:
      return {};
    case FileReadError::kAbsent:
      return Failure(ProfileError::kNotFound, verb, path, "文件不存在");
    case FileReadError::kDirectory:
      return Failure(ProfileError::kNotAFile, verb, path, "这是一个目录");
    case FileReadError::kNotRegular:
      return Failure(ProfileError::kNotAFile, verb, path, "不是普通文件");
    case FileReadError::kTooLarge:
      return Failure(ProfileError::kIoError, verb, path, "文件过大");
    // kSystem, and any value this switch does not list, falls through to the errno mapping with
    // the system's own error text.
    case FileReadError::kSystem:
      break;
  }
  return Failure(ErrnoError(read.sysError), verb, path, ErrnoText(read.sysError));
}

ProfileResult ReplaceFile(const std::string& path, std::string_view content,
                          const struct stat* existing, std::optional<unsigned> exactMode) {
  const int err = ReplaceFileAtomically(path, content, existing, exactMode);
  // A zero errno yields a default ProfileResult, the same value a successful LoadFile returns.
  return err != 0 ? WriteFailure(path, err) : ProfileResult{};
}

}  // namespace ini_detail

}  // namespace trainradio
