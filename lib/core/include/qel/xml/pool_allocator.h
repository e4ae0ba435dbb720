// Recycling of the small nodes of JSON trees: each thread keeps the nodes it
// frees in lists by size and hands them out again, so that reading and
// dropping large trees does not go through the general heap for every value
// and list node. Qel::Xml::release_spare_memory gives the kept nodes back to
// the heap, which can then return them to the system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qel::Xml::Detail {

void* pool_allocate(std::size_t bytes);
void pool_free(void* p, std::size_t bytes) noexcept;
// Bytes of freed nodes this thread keeps.
std::size_t pool_retained_bytes() noexcept;
// How many kept nodes this thread has handed out again (only grows).
std::uint64_t pool_draws() noexcept;
// Gives the kept nodes back to the heap.
void pool_release_spare() noexcept;

template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() noexcept = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(pool_allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { pool_free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
};

// Base of classes whose objects are recycled the same way.
struct PooledObject {
  static void* operator new(std::size_t bytes) { return pool_allocate(bytes); }
  static void operator delete(void* p, std::size_t bytes) noexcept { pool_free(p, bytes); }
};

}  // namespace Qel::Xml::Detail
