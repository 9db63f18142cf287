#pragma once
// Room for the bytes of a whole file, or for a table as large as one. A large
// buffer is mapped on its own and asks for huge pages: touching 3 MB of fresh
// small pages costs far more than reading the file (a page fault each, and on
// a virtual machine a trip to the host), and a scan of the bytes then misses
// the TLB on every page. The memory is not cleared unless asked for.

#include <cstddef>
#include <string_view>
#include <utility>

namespace trainradio {

class FileBuffer {
 public:
  FileBuffer() = default;
  // Room for `capacity` bytes, size 0; all zero when `zeroed`.
  explicit FileBuffer(std::size_t capacity, bool zeroed = false);
  FileBuffer(FileBuffer&& other) noexcept { *this = std::move(other); }
  FileBuffer& operator=(FileBuffer&& other) noexcept;
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;
  ~FileBuffer() { Release(); }

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }

  // Size up to capacity(); bytes that come into use keep what was there.
  void SetSize(std::size_t size) { size_ = size < capacity_ ? size : capacity_; }
  // At least `capacity` bytes of room, keeping the bytes in use.
  void Reserve(std::size_t capacity);
  // Appends, growing the room as a string would.
  void Append(std::string_view bytes);

 private:
  void Release();

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t mapped_ = 0;  // bytes of the own mapping; 0 for the heap
  void* mapping_ = nullptr;
};

}  // namespace trainradio
