/*
 * Owns one block of bytes. From 1 MiB up it is a private anonymous mapping aligned to 2 MiB; below
 * that, or if mapping fails, it is a heap block. Release frees whichever kind mapping_ shows.
 * Reserve and Append grow by building a bigger buffer, copying the used bytes and moving it in.
 */
#include "core/file_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace trainradio {

namespace {

constexpr std::size_t kHugePage = 2u * 1024u * 1024u;
// Below this the heap serves: a huge page would mostly stay unused.
constexpr std::size_t kMappedFrom = 1024u * 1024u;

}  // namespace

FileBuffer::FileBuffer(std::size_t capacity, bool zeroed) {
  if (capacity == 0) return;
  if (capacity >= kMappedFrom) {
    // A whole number of huge pages, on a huge-page boundary.
    const std::size_t length = (capacity + kHugePage - 1) / kHugePage * kHugePage;
    // One extra huge page of slack lets the start be rounded up to a boundary. A request for 3 MiB
    // gives length 4 MiB and maps 6 MiB, with data_ at the first 2 MiB boundary inside.
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
      mapping_ = raw;
      mapped_ = length + kHugePage;
      const auto at = (reinterpret_cast<std::uintptr_t>(raw) + kHugePage - 1) / kHugePage * kHugePage;
      data_ = reinterpret_cast<char*>(at);
      // Only a hint: without huge pages the mapping works all the same.
      ::madvise(data_, length, MADV_HUGEPAGE);
      capacity_ = length;
      return;  // fresh anonymous pages are zero
    }
  }
  // A failed mapping also falls back to the heap here.
  data_ = static_cast<char*>(zeroed ? std::calloc(capacity, 1) : std::malloc(capacity));
  if (data_ == nullptr) throw std::bad_alloc();
  capacity_ = capacity;
}

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept {
  if (this != &other) {
    // The self check keeps Release from freeing the storage that is about to be taken.
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
    mapping_ = std::exchange(other.mapping_, nullptr);
  }
  return *this;
}

void FileBuffer::Release() {
  if (mapping_ != nullptr) {
    ::munmap(mapping_, mapped_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  mapping_ = nullptr;
  size_ = capacity_ = mapped_ = 0;
}

void FileBuffer::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  FileBuffer bigger(capacity);
  if (size_ > 0) std::memcpy(bigger.data_, data_, size_);
  bigger.size_ = size_;
  *this = std::move(bigger);
}

void FileBuffer::Append(std::string_view bytes) {
  // Growth at least doubles the capacity, so appending piece by piece copies each byte a bounded
  // number of times on average. From empty, a 5-byte append reserves exactly 5.
  if (size_ + bytes.size() > capacity_) Reserve(std::max(size_ + bytes.size(), 2 * capacity_));
  if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

}  // namespace trainradio
