// One-based, bounds-checked tables: indices are written as the algorithms write them.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace granul {

[[noreturn]] inline void table_index_fault(long i, long n) {
  throw std::out_of_range("table index " + std::to_string(i) + " outside 1.." + std::to_string(n));
}

// A one-based table of N entries: t(1) .. t(N).
template <typename T, int N>
class Table {
 public:
  Table() : v_{} {}
  explicit Table(const T& fill) { v_.fill(fill); }

  T& operator()(int i) {
    if (i < 1 || i > N) table_index_fault(i, N);
    return v_[static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(int i) const {
    if (i < 1 || i > N) table_index_fault(i, N);
    return v_[static_cast<std::size_t>(i - 1)];
  }
  void fill(const T& value) { v_.fill(value); }
  static constexpr int size() { return N; }
  // Contiguous storage: data()[0] is entry 1 (for the transform and the hot loops).
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  // The same storage after one check that entries 1..n all exist, for a hot loop over them
  // (entry I at [I - 1]) that need not check each index again.
  T* first(int n) {
    check_count(n);
    return v_.data();
  }
  const T* first(int n) const {
    check_count(n);
    return v_.data();
  }

 private:
  static void check_count(int n) {
    if (n < 0 || n > N) table_index_fault(n, N);
  }
  std::array<T, N> v_;
};

// A one-based R x C table stored column by column (the first index runs fastest).
template <typename T, int R, int C>
class Table2 {
 public:
  Table2() : v_{} {}
  explicit Table2(const T& fill) { v_.fill(fill); }

  T& operator()(int i, int j) { return v_[index(i, j)]; }
  const T& operator()(int i, int j) const { return v_[index(i, j)]; }
  void fill(const T& value) { v_.fill(value); }
  static constexpr int rows() { return R; }
  static constexpr int cols() { return C; }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }

 private:
  static std::size_t index(int i, int j) {
    if (i < 1 || i > R) table_index_fault(i, R);
    if (j < 1 || j > C) table_index_fault(j, C);
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * R;
  }
  std::array<T, static_cast<std::size_t>(R) * C> v_;
};

}  // namespace granul
