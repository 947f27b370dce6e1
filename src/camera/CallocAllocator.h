#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

// Allocates with calloc and leaves the elements of resize(n) as calloc gave
// them (zero). Large blocks come as fresh zero pages that stay unmapped until
// first written, so a buffer that is rarely or only partly used costs no
// resident memory and no clearing.
template <typename T>
struct CallocAllocator {
  using value_type = T;

  CallocAllocator() = default;
  template <typename U>
  CallocAllocator(const CallocAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }

  // Default-initialisation: the memory is already zero.
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  bool operator==(const CallocAllocator<U>&) const noexcept {
    return true;
  }
};

// Elements zero-filled by calloc (see CallocAllocator): size with resize(n).
template <typename T>
using ZeroedVector = std::vector<T, CallocAllocator<T>>;
using ZeroedBytes = ZeroedVector<unsigned char>;
