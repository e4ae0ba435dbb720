#include "qel/xml/document_arena.h"

#include <cstring>
#include <new>

namespace Qel::Xml::Detail {

namespace {

constexpr std::size_t arena_first_chunk = std::size_t(16) << 10;
constexpr std::size_t arena_largest_chunk = std::size_t(1) << 20;

inline std::size_t arena_round_up(std::size_t bytes) {
  return (bytes + arena_prefix - 1) & ~(arena_prefix - 1);
}

}  // namespace

struct DocumentArena::Chunk {
  Chunk* next;
  std::size_t size;  // bytes behind the header
};

DocumentArena* DocumentArena::create() { return new DocumentArena(); }

DocumentArena::~DocumentArena() {
  while (chunks_ != nullptr) {
    Chunk* c = chunks_;
    chunks_ = c->next;
    ::operator delete(c);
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
  refs_.store(building_refs_, std::memory_order_relaxed);
  building_refs_ = 0;
  building_ = false;
}

void* DocumentArena::take(std::size_t bytes) {
  if (std::size_t(end_ - next_) < bytes) {
    // A new chunk; a block too large for the usual chunks gets one of its own.
    if (next_chunk_size_ == 0) next_chunk_size_ = arena_first_chunk;
    std::size_t size = next_chunk_size_;
    if (bytes > size / 4) size = bytes;
    else if (next_chunk_size_ < arena_largest_chunk) next_chunk_size_ *= 2;
    const std::size_t header = (sizeof(Chunk) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    auto* c = static_cast<Chunk*>(::operator new(header + size));
    c->size = size;
    char* data = reinterpret_cast<char*>(c) + header;
    if (size == bytes && next_ != nullptr) {
      // keep filling the current chunk afterwards
      c->next = chunks_->next;
      chunks_->next = c;
      used_ += bytes;
      return data;
    }
    c->next = chunks_;
    chunks_ = c;
    next_ = data;
    end_ = data + size;
  }
  void* p = next_;
  next_ += bytes;
  used_ += bytes;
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
