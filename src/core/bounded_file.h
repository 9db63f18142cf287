#pragma once
// Reading small files that a user names (a password file, a state file, a
// settings file) without trusting what is there: only a regular file is read,
// and never more than a stated number of bytes, so that a directory, a FIFO
// without a writer, /dev/zero or a huge file give an error instead of a hang or
// a full memory.

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "core/file_buffer.h"

namespace trainradio {

enum class FileReadError {
  kNone,
  kAbsent,      // nothing at the path
  kDirectory,   // a directory is in the way
  kNotRegular,  // a device, FIFO or socket is in the way
  kTooLarge,    // more bytes than the reader accepts
  kSystem,      // open or read failed; see sysError (EACCES, EIO, ...)
};

struct FileReadResult {
  FileReadError error = FileReadError::kNone;
  int sysError = 0;     // errno behind kSystem
  std::string content;  // empty unless ok()
  bool ok() const { return error == FileReadError::kNone; }
};

// The whole of `path` when it is a regular file of at most `maxBytes` bytes.
FileReadResult ReadBoundedFile(const std::string& path, std::size_t maxBytes);
// The same into `into` instead of the result's content, for a file that may
// be megabytes and is kept as it was read; `info`, when given, gets the file's
// status as it was opened.
FileReadResult ReadBoundedFile(const std::string& path, std::size_t maxBytes, FileBuffer& into,
                               struct stat* info = nullptr);

// The first line of the regular file `path`, without its LF or CR LF, reading
// no more than `maxBytes` bytes: kTooLarge when those bytes hold no line end
// and the file goes on. A file without any line end is one line.
FileReadResult ReadFirstLine(const std::string& path, std::size_t maxBytes);

// A short English reason ("a directory", "larger than 1024 bytes", the
// system's text), for messages that name the file themselves.
std::string FileReadErrorText(const FileReadResult& result, std::size_t maxBytes);

}  // namespace trainradio
