// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The record lines of a price file held compactly. A file read whole keeps
// its text in one large buffer and the lines point into it; lines added
// later are copied into blocks that never move. A million records cost
// their bytes and sixteen bytes more each, with no allocation per line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pellanor {

// A large block of bytes for a whole file, its contents undefined until
// written. Big blocks come straight from the system, asking for huge pages,
// so that reading a million-record file does not spend its time on page
// faults; the last one given back is kept for the next (see record_lines.cpp).
class LargeBuffer {
 public:
  LargeBuffer() = default;
  explicit LargeBuffer(std::size_t size);
  // The `size` bytes at `data`, a private mapping of a file (mmap): they
  // are the file's own pages in the page cache, read without a copy; a
  // write to one makes a private copy of its page. Unmapped when the
  // buffer goes.
  static LargeBuffer OfMappedFile(char* data, std::size_t size);
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  ~LargeBuffer();

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  // Makes the buffer look `size` bytes long (never longer than it was made).
  void Shrink(std::size_t size) {
    if (size < size_) size_ = size;
  }
  std::string_view view() const { return std::string_view(data_, size_); }

 private:
  void Release();
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool mapped_ = false;
  bool file_ = false;  // mapped from a file
};

// Memory for LargeBlockAllocator: a block of a megabyte and more straight
// from the system, asking for huge pages; a smaller one from operator new.
void* AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void* data, std::size_t bytes) noexcept;

// An allocator that takes large blocks straight from the system in huge
// pages, as LargeBuffer does, so that a table of a million entries fills
// with a few page faults instead of thousands.
template <typename T>
class LargeBlockAllocator {
 public:
  using value_type = T;
  LargeBlockAllocator() = default;
  template <typename U>
  LargeBlockAllocator(const LargeBlockAllocator<U>& /*other*/) noexcept {}  // rebinding
  T* allocate(std::size_t count) { return static_cast<T*>(AllocateLargeBlock(count * sizeof(T))); }
  void deallocate(T* data, std::size_t count) noexcept { FreeLargeBlock(data, count * sizeof(T)); }
  friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator&) { return true; }
};

class RecordLines {
 public:
  RecordLines() = default;
  RecordLines(RecordLines&&) noexcept = default;
  RecordLines& operator=(RecordLines&&) noexcept = default;
  RecordLines(const RecordLines&) = delete;
  RecordLines& operator=(const RecordLines&) = delete;

  void Reserve(std::size_t lines) { spans_.reserve(lines); }
  // Adds a copy of `line`.
  void Add(std::string_view line);
  // Keeps `text` as the home of lines added with AddFromText.
  void AdoptText(LargeBuffer text) { text_ = std::move(text); }
  const LargeBuffer& text() const { return text_; }
  // Adds `line`, which lies inside the adopted text, without copying it.
  void AddFromText(std::string_view line) {
    spans_.push_back(Span{line.data(), static_cast<std::uint32_t>(line.size())});
    bytes_ += line.size();
  }

  // Editing single lines, for the file-maintenance window. A replaced or
  // erased line's bytes stay where they are until the lines are destroyed,
  // which is cheaper than moving a million lines for one edit.
  void Insert(std::size_t index, std::string_view line);
  void Erase(std::size_t index);
  void Replace(std::size_t index, std::string_view line);
  // Turns every `from` byte of every line into `to`, in place (the editor
  // shows fields separated by tabs where the file has commas).
  void ReplaceChar(char from, char to);

  std::size_t size() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  std::string_view operator[](std::size_t index) const {
    return std::string_view(spans_[index].data, spans_[index].size);
  }
  // The bytes of all lines together, without line ends.
  std::size_t bytes() const { return bytes_; }

 private:
  // Twelve bytes rather than sixteen: a million lines' table is then a
  // quarter smaller, and fresh memory is far from free.
#pragma pack(push, 4)
  struct Span {
    const char* data;
    std::uint32_t size;
  };
#pragma pack(pop)
  static_assert(sizeof(Span) == 12);
  Span Store(std::string_view line);
  std::vector<Span, LargeBlockAllocator<Span>> spans_;
  LargeBuffer text_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t room_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace pellanor
