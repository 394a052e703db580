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

void RecordLines::Add(std::string_view line) {
  if (line.size() > room_) {
    const std::size_t size = line.size() > kBlockSize ? line.size() : kBlockSize;
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = blocks_.back().get();
    room_ = size;
  }
  if (!line.empty()) std::memcpy(free_, line.data(), line.size());
  spans_.push_back(Span{free_, static_cast<std::uint32_t>(line.size())});
  free_ += line.size();
  room_ -= line.size();
  bytes_ += line.size();
}

void RecordLines::Clear() {
  spans_.clear();
  blocks_.clear();
  text_ = LargeBuffer();
  free_ = nullptr;
  room_ = 0;
  bytes_ = 0;
}

}  // namespace pellanor
