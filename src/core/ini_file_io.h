#pragma once

// Whole-file reads and replaces under IniProfile, with the messages a user
// sees when they fail.

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_buffer.h"
#include "core/ini_profile.h"

namespace trainradio::ini_detail {

// Far above any parameter file; keeps a wrong path from filling the memory.
inline constexpr std::size_t kMaxFileSize = 64u * 1024u * 1024u;
inline constexpr std::string_view kReadVerb = "无法读取文件";
inline constexpr std::string_view kWriteVerb = "无法写入文件";

ProfileResult Failure(ProfileError error, std::string_view verb, const std::string& path, std::string_view reason);
ProfileResult WriteFailure(const std::string& path, int err);

// Whole file into `content`. kNotFound when it does not exist. `verb` opens the
// message: the caller's view of what failed.
ProfileResult LoadFile(const std::string& path, FileBuffer& content, struct stat* info, std::string_view verb);

// Writes `content` to a new file beside `path` and renames it over `path`, so
// that readers and crashes see either the old or the new file; `existing`
// gives the mode and owner to keep, unless `exactMode` is given: then the new
// file gets that mode and belongs to the writer.
ProfileResult ReplaceFile(const std::string& path, std::string_view content, const struct stat* existing,
                          std::optional<unsigned> exactMode = std::nullopt);

}  // namespace trainradio::ini_detail
