#include "qel/xml/document_arena.h"

#include <cstring>
#include <new>

#include "qel/xml/pool_allocator.h"

#if defined(__SANITIZE_ADDRESS__)
#define QEL_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_ARENA_ASAN 1
#endif
#endif

#if defined(QEL_ARENA_ASAN)
#include <sanitizer/asan_interface.h>
// A chunk waiting in the cache stays poisoned, so that a use of a dropped
// document is still reported under the address sanitizer.
#define QEL_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QEL_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QEL_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define QEL_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace Qel::Xml::Detail {

namespace {

constexpr std::size_t arena_first_chunk = std::size_t(16) << 10;
constexpr std::size_t arena_largest_chunk = std::size_t(1) << 20;

// The chunk sizes: arena_first_chunk doubled up to arena_largest_chunk.
constexpr int arena_chunk_classes = 7;
static_assert((arena_first_chunk << (arena_chunk_classes - 1)) == arena_largest_chunk);
// Most bytes of chunks one thread keeps for its next documents.
constexpr std::size_t arena_cache_limit = std::size_t(96) << 20;
constexpr std::size_t arena_chunk_header =
    (2 * sizeof(void*) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

inline std::size_t arena_round_up(std::size_t bytes) {
  return (bytes + arena_prefix - 1) & ~(arena_prefix - 1);
}

// The class of a chunk of the usual sizes; -1 for a block of its own.
inline int arena_chunk_class(std::size_t size) {
  for (int k = 0; k < arena_chunk_classes; ++k) {
    if (size == (arena_first_chunk << k)) return k;
  }
  return -1;
}

}  // namespace

struct DocumentArena::Chunk {
  Chunk* next;
  std::size_t size;  // bytes behind the header
};

namespace {

// The chunks of the last documents a thread dropped, kept for the next ones:
// given back to the heap, a large document's chunks would be returned to the
// system and the next document would fault the same pages in again. The
// cache holds no more than the last dropped document's chunks (at most
// arena_cache_limit bytes): chunks that a document did not take are given
// back when it is dropped in turn.
struct ChunkCache {
  DocumentArena::Chunk* heads[arena_chunk_classes] = {};
  std::size_t bytes = 0;
  std::uint64_t draws = 0;  // chunks taken from here by later documents
  bool alive = true;

  ~ChunkCache() {
    alive = false;  // chunks of documents dropped later go straight to the heap
    clear();
  }

  void clear() noexcept {
    for (DocumentArena::Chunk*& head : heads) {
      while (head != nullptr) {
        DocumentArena::Chunk* c = head;
        QEL_ARENA_UNPOISON(reinterpret_cast<char*>(c) + arena_chunk_header, c->size);
        head = c->next;
        ::operator delete(c);
      }
    }
    bytes = 0;
  }

  // A cached chunk of at least `size` bytes (one of the usual sizes), or null.
  DocumentArena::Chunk* take(std::size_t size) noexcept {
    const int first = arena_chunk_class(size);
    if (first < 0 || bytes == 0) return nullptr;
    for (int k = first; k < arena_chunk_classes; ++k) {
      if (DocumentArena::Chunk* c = heads[k]) {
        heads[k] = c->next;
        bytes -= c->size;
        ++draws;
        QEL_ARENA_UNPOISON(reinterpret_cast<char*>(c) + arena_chunk_header, c->size);
        return c;
      }
    }
    return nullptr;
  }

  // Keeps the chunk, or gives it to the heap when it is not of the usual
  // sizes or the cache is full.
  void keep(DocumentArena::Chunk* c) noexcept {
    const int k = arena_chunk_class(c->size);
    if (!alive || k < 0 || bytes + c->size > arena_cache_limit) {
      ::operator delete(c);
      return;
    }
    c->next = heads[k];
    heads[k] = c;
    bytes += c->size;
    QEL_ARENA_POISON(reinterpret_cast<char*>(c) + arena_chunk_header, c->size);
  }
};

thread_local ChunkCache chunk_cache;

}  // namespace

std::size_t arena_cached_bytes() noexcept { return chunk_cache.bytes; }

std::uint64_t arena_cache_draws() noexcept { return chunk_cache.draws; }

DocumentArena* DocumentArena::create() { return new DocumentArena(); }

DocumentArena::~DocumentArena() {
  // What the cache still holds was not needed by this document: the cache
  // keeps this one's chunks instead.
  if (chunks_ != nullptr) chunk_cache.clear();
  while (chunks_ != nullptr) {
    Chunk* c = chunks_;
    chunks_ = c->next;
    chunk_cache.keep(c);
  }
}

void DocumentArena::release() noexcept {
  if (building_) {
    if (--building_refs_ == 0) delete this;
    return;
  }
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void DocumentArena::release(int64_t n) noexcept {
  if (n <= 0) return;
  if (building_) {
    building_refs_ -= n;
    if (building_refs_ == 0) delete this;
    return;
  }
  if (refs_.fetch_sub(n, std::memory_order_acq_rel) == n) delete this;
}

thread_local ReleaseBatch::Open ReleaseBatch::open_;

void ReleaseBatch::close() noexcept {
  Open& open = open_;
  DocumentArena* arena = open.arena;
  const int64_t count = open.count;
  open.arena = nullptr;
  open.count = 0;
  arena->release(count);
}

void DocumentArena::seal() noexcept {
  if (!building_) return;
  // the current chunk serves no more blocks
  used_ = used();
  end_ = next_;
  refs_.store(building_refs_, std::memory_order_relaxed);
  building_refs_ = 0;
  building_ = false;
}

std::size_t DocumentArena::used() const noexcept {
  if (!building_ || chunks_ == nullptr) return used_;
  return used_ + std::size_t(next_ - (reinterpret_cast<const char*>(chunks_) + arena_chunk_header));
}

void* DocumentArena::take(std::size_t bytes) {
  if (std::size_t(end_ - next_) < bytes) {
    // A new chunk; a block too large for the usual chunks gets one of its own.
    if (next_chunk_size_ == 0) next_chunk_size_ = arena_first_chunk;
    std::size_t size = next_chunk_size_;
    if (bytes > size / 4) size = bytes;
    else if (next_chunk_size_ < arena_largest_chunk) next_chunk_size_ *= 2;
    Chunk* c = chunk_cache.take(size);
    if (c != nullptr) {
      size = c->size;
    } else {
      c = static_cast<Chunk*>(::operator new(arena_chunk_header + size));
      c->size = size;
    }
    char* data = reinterpret_cast<char*>(c) + arena_chunk_header;
    if (size == bytes && next_ != nullptr) {
      // keep filling the current chunk afterwards
      c->next = chunks_->next;
      chunks_->next = c;
      used_ += bytes;
      return data;
    }
    used_ = used();  // of the chunk that ends here
    c->next = chunks_;
    chunks_ = c;
    next_ = data;
    end_ = data + size;
  }
  void* p = next_;
  next_ += bytes;
  return p;
}

void* arena_allocate_elsewhere(DocumentArena* arena, std::size_t bytes) {
  if (bytes > std::size_t(-1) / 2) throw std::bad_alloc();
  const std::size_t total = arena_round_up(bytes) + arena_prefix;
  char* block;
  if (arena != nullptr && arena->building_) {
    block = static_cast<char*>(arena->take(total));
  } else {
    block = static_cast<char*>(::operator new(total));
    arena = nullptr;
  }
  std::memcpy(block, &arena, sizeof arena);
  return block + arena_prefix;
}

}  // namespace Qel::Xml::Detail

namespace Qel::Xml {

void release_spare_memory() noexcept {
  Detail::chunk_cache.clear();
  Detail::pool_release_spare();
}

std::size_t spare_memory_bytes() noexcept {
  return Detail::arena_cached_bytes() + Detail::pool_retained_bytes();
}

std::uint64_t spare_memory_draws() noexcept { return Detail::arena_cache_draws() + Detail::pool_draws(); }

}  // namespace Qel::Xml
