#include "qel/xml/pool_allocator.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QEL_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_POOL_ASAN 1
#endif
#endif

#if defined(QEL_POOL_ASAN)
#include <sanitizer/asan_interface.h>
// A node waiting in a free list stays poisoned, so that a use after free is
// still reported under the address sanitizer.
#define QEL_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QEL_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QEL_POOL_POISON(p, n) ((void)(p), (void)(n))
#define QEL_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace Qel::Xml::Detail {

namespace {

constexpr std::size_t granule = 16;
constexpr std::size_t class_count = 32;  // nodes of up to 512 bytes
// Most bytes one thread keeps for reuse; beyond it freed nodes go back to
// the heap. (Taking nodes from the heap instead halves the reading speed of
// large trees; release_spare_memory gives the kept ones back when idle.)
constexpr std::size_t retained_limit = std::size_t(96) << 20;

struct FreeNode {
  FreeNode* next;
};

struct ThreadPool {
  FreeNode* heads[class_count] = {};
  std::size_t retained = 0;
  std::uint64_t draws = 0;  // nodes handed out again from the free lists
  bool alive = true;

  ~ThreadPool() {
    alive = false;  // nodes freed later (static trees) go straight to the heap
    clear();
  }

  void clear() noexcept {
    for (std::size_t c = 0; c < class_count; ++c) {
      while (heads[c] != nullptr) {
        FreeNode* n = heads[c];
        QEL_POOL_UNPOISON(n, (c + 1) * granule);
        heads[c] = n->next;
        ::operator delete(n);
      }
    }
    retained = 0;
  }
};

thread_local ThreadPool pool;

inline std::size_t class_of(std::size_t bytes) {
  return bytes == 0 ? 1 : (bytes + granule - 1) / granule;
}

}  // namespace

std::size_t pool_retained_bytes() noexcept { return pool.retained; }

std::uint64_t pool_draws() noexcept { return pool.draws; }

void pool_release_spare() noexcept { pool.clear(); }

void* pool_allocate(std::size_t bytes) {
  const std::size_t c = class_of(bytes);
  if (c > class_count) return ::operator new(bytes);
  FreeNode*& head = pool.heads[c - 1];
  if (head != nullptr) {
    FreeNode* n = head;
    QEL_POOL_UNPOISON(n, c * granule);
    head = n->next;
    pool.retained -= c * granule;
    ++pool.draws;
    return n;
  }
  return ::operator new(c * granule);
}

void pool_free(void* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
  const std::size_t c = class_of(bytes);
  if (c > class_count || !pool.alive || pool.retained + c * granule > retained_limit) {
    ::operator delete(p);
    return;
  }
  FreeNode* n = static_cast<FreeNode*>(p);
  n->next = pool.heads[c - 1];
  pool.heads[c - 1] = n;
  pool.retained += c * granule;
  QEL_POOL_POISON(n, c * granule);
}

}  // namespace Qel::Xml::Detail
