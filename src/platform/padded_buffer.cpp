// Padded buffers: small ones from the heap, large ones mapped.
#include "platform/padded_buffer.h"

#include <sys/mman.h>

#include <utility>

namespace granul {

PaddedBuffer::PaddedBuffer(std::size_t room) : room_(room) {
  // Smaller buffers come from the allocator, which hands the same pages to the next file: a
  // batch reads thousands of small files on many threads, and unmapping a buffer each time
  // stops every other thread of the process to flush its address translations.
  constexpr std::size_t MAPPED_FROM = std::size_t{1} << 22;
  const std::size_t bytes = room + PADDING;
  if (bytes >= MAPPED_FROM) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p != MAP_FAILED) {
      data_ = static_cast<char*>(p);
      mapped_ = true;
      return;
    }
  }
  data_ = new char[bytes];
}

PaddedBuffer::PaddedBuffer(PaddedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      room_(std::exchange(other.room_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

PaddedBuffer& PaddedBuffer::operator=(PaddedBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    room_ = std::exchange(other.room_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

PaddedBuffer::~PaddedBuffer() { release(); }

void PaddedBuffer::release() {
  if (mapped_) {
    ::munmap(data_, room_ + PADDING);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
  room_ = 0;
  mapped_ = false;
}

}  // namespace granul
