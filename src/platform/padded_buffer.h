// Room for bytes followed by PADDING more that are always readable: the fast paths load
// sixteen bytes at a time from any position within the bytes without a check of their end.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/simd/instruction_set.h"

namespace granul {

inline constexpr std::size_t PADDING = 16;  // bytes readable past the last one held
#if GRANUL_SIMD
static_assert(PADDING >= simd::VECTOR_BYTES, "a vector load from the last byte stays readable");
#endif

// A position within padded bytes: PADDING bytes from it on may be read (the bytes held, then
// the padding). Made only by a PaddedBuffer, or by a test from a padded string of its own.
class PaddedBytes {
 public:
  explicit PaddedBytes(const char* at) : at_(at) {}
  const char* data() const { return at_; }
  char operator[](std::size_t i) const { return at_[i]; }

 private:
  const char* at_;
};

// Room for `room` bytes read from a file (a window of its lines, or a pipe's whole content) and
// the padding behind them, not cleared first. A large one is mapped with its pages made at
// once, which costs less than meeting each page on first touch.
class PaddedBuffer {
 public:
  PaddedBuffer() = default;
  explicit PaddedBuffer(std::size_t room);
  PaddedBuffer(PaddedBuffer&& other) noexcept;
  PaddedBuffer& operator=(PaddedBuffer&& other) noexcept;
  PaddedBuffer(const PaddedBuffer&) = delete;
  PaddedBuffer& operator=(const PaddedBuffer&) = delete;
  ~PaddedBuffer();
  char* data() const { return data_; }
  std::size_t room() const { return room_; }  // the bytes it holds, padding aside
  // Zeros in the PADDING bytes from `size` (at most room()) on: the bytes held end there, and
  // a search for a line end finds none past them.
  void pad_at(std::size_t size) { std::memset(data_ + size, 0, PADDING); }
  // The position `offset` (below the size the bytes were padded at).
  PaddedBytes at(std::size_t offset) const { return PaddedBytes(data_ + offset); }

 private:
  void release();
  char* data_ = nullptr;
  std::size_t room_ = 0;
  bool mapped_ = false;
};

}  // namespace granul
