#include "core/pricedata/record_lines.h"

#include <sys/mman.h>

#include <cstring>
#include <utility>

namespace pellanor {
namespace {
constexpr std::size_t kMapFrom = 1 << 20;
constexpr std::size_t kHugePage = 2 << 20;
constexpr std::size_t kBlockSize = 1 << 16;
}  // namespace

LargeBuffer::LargeBuffer(std::size_t size) : size_(size), capacity_(size) {
  if (size == 0) return;
  if (size >= kMapFrom) {
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* block =
        ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
      ::madvise(block, rounded, MADV_HUGEPAGE);
#endif
      data_ = static_cast<char*>(block);
      capacity_ = rounded;
      mapped_ = true;
      return;
    }
  }
  data_ = new char[size];
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

LargeBuffer::~LargeBuffer() { Release(); }

void LargeBuffer::Release() {
  if (data_ == nullptr) return;
  if (mapped_) {
    ::munmap(data_, capacity_);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
  size_ = capacity_ = 0;
  mapped_ = false;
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

namespace {

// Eight bytes at a time: a million-record file is tens of megabytes. The
// zero-byte test below is exact (no borrow runs between bytes), so only
// bytes equal to `from` change.
void ReplaceIn(char* p, std::size_t n, char from, char to) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t find = kOnes * static_cast<unsigned char>(from);
  const std::uint64_t flip = kOnes * static_cast<unsigned char>(static_cast<unsigned char>(from) ^
                                                                static_cast<unsigned char>(to));
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    const std::uint64_t x = word ^ find;
    const std::uint64_t nonzero = ((x & kLows) + kLows) | x;
    const std::uint64_t zero_bytes = ((~nonzero & ~kLows) >> 7) * 0xFF;
    if (zero_bytes == 0) continue;
    word ^= zero_bytes & flip;
    std::memcpy(p + i, &word, sizeof word);
  }
  for (; i < n; ++i) {
    if (p[i] == from) p[i] = to;
  }
}

}  // namespace

void RecordLines::ReplaceChar(char from, char to) {
  // Every byte a span points at belongs to this object (the adopted text or
  // a block), so writing through the spans is writing our own memory. Lines
  // read from the adopted text lie in it in order, so its tail from the
  // first such line is done in one sweep; copied lines one by one.
  char* const text_begin = text_.data();
  char* const text_end = text_begin + text_.size();
  char* sweep_from = text_end;
  for (const Span& span : spans_) {
    char* data = const_cast<char*>(span.data);
    if (data >= text_begin && data < text_end) {
      if (data < sweep_from) sweep_from = data;
    } else {
      ReplaceIn(data, span.size, from, to);
    }
  }
  ReplaceIn(sweep_from, static_cast<std::size_t>(text_end - sweep_from), from, to);
}

}  // namespace pellanor
