// Memory of the element trees that the reader builds: one arena per document
// read, whose elements, attribute nodes and child nodes lie one after the
// other in a few large blocks instead of one heap block each.
//
// Every block handed out, from an arena or from the heap, carries a prefix
// naming the arena it came from (none for the heap), so that any block can be
// given back through any allocator. An arena lives as long as something made
// from it does: each element in it and each container allocator naming it
// holds a reference, so an element kept or detached by a caller stays valid
// after the rest of its document is gone. Only the reader allocates from an
// arena; once it has finished (the arena is sealed) further nodes of the tree
// come from the heap, so trees may then be handed between threads as before.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace Qel::Xml::Detail {

// The alignment of every block: enough for the nodes of the trees, whose
// members are pointers and integers.
inline constexpr std::size_t arena_alignment = 8;

class DocumentArena {
public:
  // A new arena, held once by the caller, not sealed.
  static DocumentArena* create();
  DocumentArena(const DocumentArena&) = delete;
  DocumentArena& operator=(const DocumentArena&) = delete;

  void add_ref() noexcept {
    if (building_) ++building_refs_;
    else refs_.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept;
  // Ends the building: later allocations naming this arena go to the heap.
  void seal() noexcept;
  bool sealed() const noexcept { return !building_; }

  // Bytes handed out so far (prefixes included), for tests.
  std::size_t used() const noexcept { return used_; }

private:
  friend void* arena_allocate(DocumentArena* arena, std::size_t bytes);
  struct Chunk;
  DocumentArena() = default;
  ~DocumentArena();
  void* take(std::size_t bytes);

  // While the reader builds, references are counted without atomic
  // operations (nobody else can see the arena yet); seal() adds them up.
  bool building_ = true;
  int64_t building_refs_ = 1;
  std::atomic<int64_t> refs_{0};
  Chunk* chunks_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t next_chunk_size_ = 0;
  std::size_t used_ = 0;
};

// A block of at least `bytes` bytes from the arena while it builds, else from
// the heap. Throws std::bad_alloc.
void* arena_allocate(DocumentArena* arena, std::size_t bytes);
// Gives a block back: a heap block is freed; for an arena block nothing
// happens and its arena is returned (the memory goes with the arena).
DocumentArena* arena_free(void* block) noexcept;

// The allocator of the element's containers: nodes from the arena it names
// (none: the heap). It holds a reference to that arena.
template <class T>
class ArenaAllocator {
public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::false_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  ArenaAllocator() noexcept = default;
  explicit ArenaAllocator(DocumentArena* arena) noexcept : arena_(arena) {
    if (arena_ != nullptr) arena_->add_ref();
  }
  ArenaAllocator(const ArenaAllocator& other) noexcept : ArenaAllocator(other.arena_) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) noexcept : ArenaAllocator(other.arena()) {}
  ArenaAllocator& operator=(const ArenaAllocator& other) noexcept {
    ArenaAllocator copy(other);
    std::swap(arena_, copy.arena_);
    return *this;
  }
  ~ArenaAllocator() {
    if (arena_ != nullptr) arena_->release();
  }

  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= arena_alignment, "the arena's blocks are not aligned for this type");
    if (n > std::size_t(-1) / 2 / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(arena_allocate(arena_, n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) noexcept { arena_free(p); }
  // A copied container does not keep the source's document alive.
  ArenaAllocator select_on_container_copy_construction() const noexcept { return {}; }

  DocumentArena* arena() const noexcept { return arena_; }
  template <class U>
  bool operator==(const ArenaAllocator<U>& other) const noexcept {
    return arena_ == other.arena();
  }

private:
  DocumentArena* arena_ = nullptr;
};

}  // namespace Qel::Xml::Detail
