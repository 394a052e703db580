// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Many bytes looked at together: which of sixteen are a line feed, a comma
// or a tab, and turning one byte value into another eight at a time.
// Reading and saving a million-record file asks this of every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pellanor {

class ByteBlock {
 public:
  static constexpr std::size_t kSize = 16;

  // The sixteen bytes at `p`, every one of which must be readable.
  static ByteBlock At(const char* p) { return ByteBlock(p); }
  // The first `n` (at most sixteen) bytes at `p`; only those are read, and
  // the rest of the block is NUL bytes.
  static ByteBlock Part(const char* p, std::size_t n) {
    char bytes[kSize] = {};
    if (n > 0) std::memcpy(bytes, p, n < kSize ? n : kSize);
    return ByteBlock(bytes);
  }

  // Bit i is set where byte i is `c`.
  std::uint32_t Match(char c) const {
#if defined(__SSE2__)
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes_, _mm_set1_epi8(c))));
#else
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < kSize; ++i) mask |= std::uint32_t{bytes_[i] == c} << i;
    return mask;
#endif
  }
  // Bit i is set where byte i is `a` or `b`.
  std::uint32_t Match(char a, char b) const {
#if defined(__SSE2__)
    const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(bytes_, _mm_set1_epi8(a)),
                                        _mm_cmpeq_epi8(bytes_, _mm_set1_epi8(b)));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(either));
#else
    return Match(a) | Match(b);
#endif
  }

 private:
  explicit ByteBlock(const char* p) {
#if defined(__SSE2__)
    bytes_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
#else
    std::memcpy(bytes_, p, kSize);
#endif
  }

#if defined(__SSE2__)
  __m128i bytes_;
#else
  char bytes_[kSize];
#endif
};

// The low `n` bits (n at most 16) of a block's mask.
constexpr std::uint32_t LowBits(std::size_t n) { return (std::uint32_t{1} << n) - 1; }

// Turns every `from` among the `n` bytes at `p` into `to`, eight bytes at a
// time: a million-record file is tens of megabytes. The zero-byte test below
// is exact (no borrow runs between bytes), so only bytes equal to `from`
// change.
inline void ReplaceBytes(char* p, std::size_t n, char from, char to) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t find = kOnes * static_cast<unsigned char>(from);
  const std::uint64_t flip = kOnes * static_cast<unsigned char>(static_cast<unsigned char>(from) ^
                                                                static_cast<unsigned char>(to));
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the matching bytes are flipped to `to`.
  const __m128i find16 = _mm_set1_epi8(from);
  const __m128i flip16 = _mm_set1_epi8(static_cast<char>(from ^ to));
  for (; i + 16 <= n; i += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i match = _mm_cmpeq_epi8(block, find16);
    if (_mm_movemask_epi8(match) == 0) continue;
    block = _mm_xor_si128(block, _mm_and_si128(match, flip16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), block);
  }
#endif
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

}  // namespace pellanor
