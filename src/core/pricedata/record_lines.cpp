// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/record_lines.h"

#include <sys/mman.h>

#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "core/util/byte_block.h"

namespace pellanor {
namespace {
constexpr std::size_t kMapFrom = 1 << 20;
constexpr std::size_t kHugePage = 2 << 20;
constexpr std::size_t kBlockSize = 1 << 16;

// The last large block given back, kept for the next large buffer. Memory
// fresh from the system is cleared page by page before it can be used,
// which costs about as much as reading a file into it; a program that reads
// one large file after another (a merge, the maintenance window) writes
// into the same memory instead. The block is marked free meanwhile, so the
// system may take its pages back whenever it needs them (they then come
// back cleared, as fresh ones would).
struct SpareBlock {
  std::mutex lock;
  void* data = nullptr;
  std::size_t size = 0;
};

SpareBlock& Spare() {
  static SpareBlock* const spare = new SpareBlock;  // never destroyed: buffers may outlive statics
  return *spare;
}

void* TakeSpare(std::size_t size, std::size_t& capacity) {
  SpareBlock& spare = Spare();
  const std::lock_guard<std::mutex> hold(spare.lock);
  if (spare.data == nullptr || spare.size < size) return nullptr;
  capacity = spare.size;
  spare.size = 0;
  return std::exchange(spare.data, nullptr);
}

// Keeps the larger of `data` and the spare block; unmaps the other.
void GiveBack(void* data, std::size_t size) {
  SpareBlock& spare = Spare();
  {
    const std::lock_guard<std::mutex> hold(spare.lock);
    if (spare.size < size) {
#ifdef MADV_FREE
      ::madvise(data, size, MADV_FREE);
#endif
      std::swap(data, spare.data);
      std::swap(size, spare.size);
    }
  }
  if (data != nullptr) ::munmap(data, size);
}

// `bytes` rounded up to whole huge pages.
std::size_t InHugePages(std::size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Fresh memory straight from the system, `bytes` of it (whole huge pages),
// asking for huge pages; null when the system has none to give.
void* MapHugePages(std::size_t bytes) {
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return block;
}

}  // namespace

LargeBuffer::LargeBuffer(std::size_t size) : size_(size), capacity_(size) {
  if (size == 0) return;
  if (size >= kMapFrom) {
    const std::size_t rounded = InHugePages(size);
    if (void* block = TakeSpare(rounded, capacity_)) {
      data_ = static_cast<char*>(block);
      mapped_ = true;
      return;
    }
    if (void* block = MapHugePages(rounded)) {
      data_ = static_cast<char*>(block);
      capacity_ = rounded;
      mapped_ = true;
      return;
    }
  }
  data_ = new char[size];
}

LargeBuffer LargeBuffer::OfMappedFile(char* data, std::size_t size) {
  LargeBuffer buffer;
  buffer.data_ = data;
  buffer.size_ = buffer.capacity_ = size;
  buffer.file_ = true;
  return buffer;
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      file_(std::exchange(other.file_, false)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    file_ = std::exchange(other.file_, false);
  }
  return *this;
}

LargeBuffer::~LargeBuffer() { Release(); }

void LargeBuffer::Release() {
  if (data_ == nullptr) return;
  if (file_) {
    ::munmap(data_, capacity_);
  } else if (mapped_) {
    GiveBack(data_, capacity_);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
  size_ = capacity_ = 0;
  mapped_ = false;
  file_ = false;
}

void* AllocateLargeBlock(std::size_t bytes) {
  if (bytes >= kMapFrom) {
    void* block = MapHugePages(InHugePages(bytes));
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  return ::operator new(bytes);
}

void FreeLargeBlock(void* data, std::size_t bytes) noexcept {
  if (bytes >= kMapFrom) {
    ::munmap(data, InHugePages(bytes));
  } else {
    ::operator delete(data);
  }
}

RecordLines::Span RecordLines::Store(std::string_view line) {
  if (line.size() > room_) {
    const std::size_t size = line.size() > kBlockSize ? line.size() : kBlockSize;
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = blocks_.back().get();
    room_ = size;
  }
  if (!line.empty()) std::memcpy(free_, line.data(), line.size());
  const Span span{free_, static_cast<std::uint32_t>(line.size())};
  free_ += line.size();
  room_ -= line.size();
  return span;
}

void RecordLines::Add(std::string_view line) {
  spans_.push_back(Store(line));
  bytes_ += line.size();
}

void RecordLines::Insert(std::size_t index, std::string_view line) {
  if (index > spans_.size()) index = spans_.size();
  spans_.insert(spans_.begin() + static_cast<std::ptrdiff_t>(index), Store(line));
  bytes_ += line.size();
}

void RecordLines::Erase(std::size_t index) {
  if (index >= spans_.size()) return;
  bytes_ -= spans_[index].size;
  spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(index));
}

void RecordLines::Replace(std::size_t index, std::string_view line) {
  if (index >= spans_.size()) return;
  bytes_ -= spans_[index].size;
  spans_[index] = Store(line);
  bytes_ += line.size();
}

void RecordLines::ReplaceChar(char from, char to) {
  // Every byte a span points at belongs to this object (the adopted text or
  // a block), so writing through the spans is writing our own memory. Lines
  // read from the adopted text lie in it in order, so its tail from the
  // first such line is done in one sweep; copied lines one by one.
  char* const text_begin = text_.data();
  char* const text_end = text_begin + text_.size();
  char* sweep_from = text_end;
  if (blocks_.empty()) {
    // No line was copied: every line with bytes lies in the text, in order,
    // so the sweep starts at the first of them.
    for (const Span& span : spans_) {
      if (span.data >= text_begin && span.data < text_end) {
        sweep_from = const_cast<char*>(span.data);
        break;
      }
    }
    ReplaceBytes(sweep_from, static_cast<std::size_t>(text_end - sweep_from), from, to);
    return;
  }
  for (const Span& span : spans_) {
    char* data = const_cast<char*>(span.data);
    if (data >= text_begin && data < text_end) {
      if (data < sweep_from) sweep_from = data;
    } else {
      ReplaceBytes(data, span.size, from, to);
    }
  }
  ReplaceBytes(sweep_from, static_cast<std::size_t>(text_end - sweep_from), from, to);
}

}  // namespace pellanor
