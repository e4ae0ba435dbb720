#include "qel/xml/pool_allocator.h"

#include <new>

namespace Qel::Xml::Detail {

#if defined(QEL_SANITIZED)
// Under the sanitizers every node comes from the heap, so that a node used
// after it was freed is still caught.
void* pool_allocate(std::size_t bytes) { return ::operator new(bytes); }
void pool_free(void* p, std::size_t) noexcept { ::operator delete(p); }
#else
namespace {

constexpr std::size_t granule = 16;
constexpr std::size_t class_count = 32;  // nodes of up to 512 bytes
// Most bytes one thread keeps for reuse; beyond it freed nodes go back to
// the heap.
constexpr std::size_t retained_limit = std::size_t(96) << 20;

struct FreeNode {
  FreeNode* next;
};

struct ThreadPool {
  FreeNode* heads[class_count] = {};
  std::size_t retained = 0;

  ~ThreadPool() {
    for (std::size_t c = 0; c < class_count; ++c) {
      while (heads[c] != nullptr) {
        FreeNode* n = heads[c];
        heads[c] = n->next;
        ::operator delete(n);
      }
    }
  }
};

thread_local ThreadPool pool;

inline std::size_t class_of(std::size_t bytes) { return bytes == 0 ? 1 : (bytes + granule - 1) / granule; }

}  // namespace

void* pool_allocate(std::size_t bytes) {
  const std::size_t c = class_of(bytes);
  if (c > class_count) return ::operator new(bytes);
  FreeNode*& head = pool.heads[c - 1];
  if (head != nullptr) {
    FreeNode* n = head;
    head = n->next;
    pool.retained -= c * granule;
    return n;
  }
  return ::operator new(c * granule);
}

void pool_free(void* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
  const std::size_t c = class_of(bytes);
  if (c > class_count || pool.retained + c * granule > retained_limit) {
    ::operator delete(p);
    return;
  }
  FreeNode* n = static_cast<FreeNode*>(p);
  n->next = pool.heads[c - 1];
  pool.heads[c - 1] = n;
  pool.retained += c * granule;
}
#endif

}  // namespace Qel::Xml::Detail
