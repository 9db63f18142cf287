/*
 * Tests the bounded readers: ReadBoundedFile, both returning a string and filling a FileBuffer,
 * and ReadFirstLine. They cover which paths are read or refused with which FileReadError,
 * byte-exact content, the stripping of line ends, and the texts of FileReadErrorText. Each test
 * gets its own mkdtemp folder under /tmp, which TearDown removes; Make writes a named file there
 * and returns its path.
 */
#include "core/bounded_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace trainradio {
namespace {

namespace fs = std::filesystem;

class BoundedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in this writable array.
    char pattern[] = "/tmp/trainradio-bounded-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Reusing a name overwrites the earlier file, which the tests below do with "f".
  std::string Make(const std::string& name, const std::string& content) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  fs::path dir_;
};

// The things a user may name instead of a file; none may be read or waited on.
TEST_F(BoundedFileTest, ReadsOnlyRegularFilesWithinTheLimit) {
  const std::string fifo = (dir_ / "fifo").string();
  // Nothing ever opens the FIFO for writing, so a reader that opened it and waited would block the
  // test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string sparse = (dir_ / "sparse").string();
  {
    std::ofstream(sparse) << "";
    // resize_file makes a sparse file: it reports 100 MiB while taking almost no disk space, which
    // is enough to exceed the limit without writing the data.
    fs::resize_file(sparse, 100u * 1024 * 1024);
  }
  struct Case {
    const char* name;
    std::string path;
    FileReadError whole;      // ReadBoundedFile with a 16-byte limit
    FileReadError firstLine;  // ReadFirstLine with a 16-byte limit
  };
  // The limit is inclusive: 16 bytes are read and 17 are refused. A 103-byte file is refused
  // whole, yet its 2-byte first line is read.
  const Case cases[] = {
      {"small file", Make("small", "a\nb\n"), FileReadError::kNone, FileReadError::kNone},
      {"exactly the limit", Make("sixteen", std::string(16, 'x')), FileReadError::kNone, FileReadError::kNone},
      {"one byte over", Make("seventeen", std::string(17, 'x')), FileReadError::kTooLarge,
       FileReadError::kTooLarge},
      {"long file, short first line", Make("long", "pw\n" + std::string(100, 'x')), FileReadError::kTooLarge,
       FileReadError::kNone},
      {"absent", (dir_ / "absent").string(), FileReadError::kAbsent, FileReadError::kAbsent},
      {"directory", dir_.string(), FileReadError::kDirectory, FileReadError::kDirectory},
      {"FIFO without writer", fifo, FileReadError::kNotRegular, FileReadError::kNotRegular},
      {"endless device", "/dev/zero", FileReadError::kNotRegular, FileReadError::kNotRegular},
      {"100 MB of zeros", sparse, FileReadError::kTooLarge, FileReadError::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadBoundedFile(c.path, 16).error, c.whole);
    EXPECT_EQ(ReadFirstLine(c.path, 16).error, c.firstLine);
    // The same cases run through the FileBuffer overload, which must report the same error as the
    // string overload.
    FileBuffer into;
    EXPECT_EQ(ReadBoundedFile(c.path, 16, into).error, c.whole);
    // On any refusal the buffer stays empty rather than holding part of the file.
    if (c.whole != FileReadError::kNone) {
      EXPECT_TRUE(into.empty());
    }
  }
}

TEST_F(BoundedFileTest, FirstLineLosesItsLineEndOnly) {
  struct Case {
    const char* name;
    std::string content;
    std::string line;
  };
  // The last case shows that the limit counts only the line: 16 bytes before the newline pass,
  // although the file holds 21 bytes.
  const Case cases[] = {
      {"LF", "secret\nnext\n", "secret"},
      {"CR LF", "secret\r\nnext", "secret"},
      {"no line end", "secret", "secret"},
      {"empty first line", "\nsecret\n", ""},
      {"inner blanks kept", " se cret \n", " se cret "},
      {"line of exactly the limit", std::string(16, 'y') + "\nmore", std::string(16, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileReadResult r = ReadFirstLine(Make("f", c.content), 16);
    ASSERT_TRUE(r.ok()) << FileReadErrorText(r, 16);
    EXPECT_EQ(r.content, c.line);
  }
}

TEST_F(BoundedFileTest, WholeFileIsReturnedByteForByte) {
  // The content holds a zero byte, CR LF and 0xFF, none of which may be cut or translated; the
  // limit of 6 equals its size.
  const std::string content("a\0b\r\n\xFF", 6);
  const FileReadResult r = ReadBoundedFile(Make("bin", content), 6);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.content, content);
}

// Into a buffer: small files on the heap, big ones in their own mapping; at
// the limit and one byte over it either way.
TEST_F(BoundedFileTest, WholeFileIntoABufferIsByteForByteUpToTheLimit) {
  std::string big(3u * 1024 * 1024 + 5, '\0');
  // The value depends on both the index and the 4096-byte block, so bytes that were shifted or
  // lost would not compare equal.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  struct Case {
    const char* name;
    std::string content;
    std::size_t limit;
    FileReadError error;
  };
  const Case cases[] = {
      {"empty", "", 16, FileReadError::kNone},
      {"small, at the limit", std::string("k=\0v\r\n", 6), 6, FileReadError::kNone},
      {"small, one over", std::string(7, 'x'), 6, FileReadError::kTooLarge},
      {"big, at the limit", big, big.size(), FileReadError::kNone},
      {"big, one over", big, big.size() - 1, FileReadError::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileBuffer into;
    const FileReadResult r = ReadBoundedFile(Make("f", c.content), c.limit, into);
    EXPECT_EQ(r.error, c.error);
    // When the FileBuffer overload is used, content stays empty and the bytes are only in into.
    EXPECT_TRUE(r.content.empty());
    if (c.error == FileReadError::kNone) {
      EXPECT_TRUE(into.view() == c.content);
    }
  }
}

TEST(BoundedFileText, NamesTheReason) {
  FileReadResult r;
  r.error = FileReadError::kTooLarge;
  // The text names the limit it was given.
  EXPECT_EQ(FileReadErrorText(r, 1024), "larger than 1024 bytes");
  r.error = FileReadError::kSystem;
  r.sysError = EACCES;
  // For kSystem the text comes from sysError, here the system's wording for EACCES.
  EXPECT_EQ(FileReadErrorText(r, 1024), "Permission denied");
}

}  // namespace
}  // namespace trainradio
