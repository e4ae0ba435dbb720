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
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace Qel::Xml {

// Gives the memory this thread keeps for the next documents and JSON trees
// it reads (what the last dropped ones used) back to the heap; for a
// program's idle time.
void release_spare_memory() noexcept;
// The bytes this thread keeps so (0 once released).
std::size_t spare_memory_bytes() noexcept;
// How often this thread's readers have taken from what it keeps: a count
// that only grows, so that a caller can tell whether the kept memory is in
// use.
std::uint64_t spare_memory_draws() noexcept;

}  // namespace Qel::Xml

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
  // Gives up n references at once.
  void release(int64_t n) noexcept;
  // Ends the building: later allocations naming this arena go to the heap.
  void seal() noexcept;
  bool sealed() const noexcept { return !building_; }

  // Bytes handed out so far (prefixes included), for tests.
  std::size_t used() const noexcept;

  // A block of `total` bytes (a multiple of the alignment) from the current
  // chunk while the arena builds; null when it has ended (its chunk has no
  // room left then) or the chunk has no room left.
  void* take_in_chunk(std::size_t total) noexcept {
    if (std::size_t(end_ - next_) < total) return nullptr;
    char* p = next_;
    next_ += total;
    // the blocks are written next: have the memory a little ahead on its way
    __builtin_prefetch(next_ + 512, 1);
    return p;
  }

  // One of the large blocks the arena hands out its blocks from.
  struct Chunk;

private:
  friend void* arena_allocate_elsewhere(DocumentArena* arena, std::size_t bytes);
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
  // bytes handed out before the current chunk and in blocks of their own
  std::size_t used_ = 0;
};

static_assert(alignof(DocumentArena) >= 2, "allocators keep a flag in the arena address's lowest bit");

// Bytes of chunks that dropped documents left to this thread's next ones.
std::size_t arena_cached_bytes() noexcept;
// How many of those chunks this thread's documents have taken (only grows).
std::uint64_t arena_cache_draws() noexcept;

// Every block starts with a prefix naming its arena (null: the heap); the
// caller's bytes follow it.
inline constexpr std::size_t arena_prefix = arena_alignment;

// arena_allocate where the arena's current chunk cannot serve the block.
void* arena_allocate_elsewhere(DocumentArena* arena, std::size_t bytes);

// A block of at least `bytes` bytes from the arena while it builds, else from
// the heap. Throws std::bad_alloc.
inline void* arena_allocate(DocumentArena* arena, std::size_t bytes) {
  if (arena != nullptr && bytes <= (std::size_t(1) << 16)) {
    const std::size_t total = ((bytes + arena_prefix - 1) & ~(arena_prefix - 1)) + arena_prefix;
    if (char* block = static_cast<char*>(arena->take_in_chunk(total))) {
      std::memcpy(block, &arena, sizeof arena);
      return block + arena_prefix;
    }
  }
  return arena_allocate_elsewhere(arena, bytes);
}

// Gives a block back: a heap block is freed; for an arena block nothing
// happens and its arena is returned (the memory goes with the arena).
inline DocumentArena* arena_free(void* p) noexcept {
  if (p == nullptr) return nullptr;
  char* block = static_cast<char*>(p) - arena_prefix;
  DocumentArena* arena;
  std::memcpy(&arena, block, sizeof arena);
  if (arena == nullptr) ::operator delete(block);
  return arena;
}

// Asks the processor to fetch the memory a little past the given address
// (no effect on the program's results; any address may be given).
inline void arena_prefetch(const void* at) noexcept {
  const char* p = static_cast<const char*>(at);
  for (int line = 8; line < 24; ++line) __builtin_prefetch(p + line * 64);
}

// While a destructor gives up a subtree whose arena it keeps alive itself (it
// lies in the arena, or its containers hold a reference to it), the elements
// of that arena release their references into the batch, which gives them
// back in one step when it closes, instead of one atomic step each. One batch
// is open at a time on a thread; a batch made while another is open, or for
// no arena, does nothing.
class ReleaseBatch {
public:
  explicit ReleaseBatch(DocumentArena* arena) noexcept {
    Open& open = open_;
    if (arena == nullptr || open.arena != nullptr) return;
    open.arena = arena;
    open.count = 0;
    opened_ = true;
  }
  ~ReleaseBatch() {
    if (opened_) close();
  }
  ReleaseBatch(const ReleaseBatch&) = delete;
  ReleaseBatch& operator=(const ReleaseBatch&) = delete;
  // Gives up one reference of a departing element to its arena.
  static void release(DocumentArena* arena) noexcept {
    Open& open = open_;
    if (open.arena == arena) ++open.count;
    else arena->release();
  }

private:
  struct Open {
    DocumentArena* arena = nullptr;
    int64_t count = 0;
  };
  static thread_local Open open_;
  void close() noexcept;
  bool opened_ = false;
};

// The allocator of the element's containers: nodes from the arena it names
// (none: the heap). It holds a reference to that arena; the attributes of
// an element that lies in that arena borrow the element's own reference
// instead (see borrow_arena), which outlives them. A copy of an allocator
// holds a reference of its own; a rebound one (made by a container from its
// own allocator) borrows as its source does.
struct BorrowArena {};
inline constexpr BorrowArena borrow_arena{};

template <class T>
class ArenaAllocator {
  template <class>
  friend class ArenaAllocator;

public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::false_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  ArenaAllocator() noexcept = default;
  explicit ArenaAllocator(DocumentArena* arena) noexcept : word_(reinterpret_cast<std::uintptr_t>(arena)) {
    if (arena != nullptr) arena->add_ref();
  }
  ArenaAllocator(DocumentArena* arena, BorrowArena) noexcept
      : word_(arena != nullptr ? reinterpret_cast<std::uintptr_t>(arena) | borrowed_bit : 0) {}
  ArenaAllocator(const ArenaAllocator& other) noexcept : ArenaAllocator(other.arena()) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) noexcept : word_(other.word_) {
    if ((word_ & borrowed_bit) == 0 && word_ != 0) arena()->add_ref();
  }
  ArenaAllocator& operator=(const ArenaAllocator& other) noexcept {
    ArenaAllocator copy(other);
    std::swap(word_, copy.word_);
    return *this;
  }
  ~ArenaAllocator() {
    if ((word_ & borrowed_bit) == 0 && word_ != 0) ReleaseBatch::release(arena());
  }

  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= arena_alignment, "the arena's blocks are not aligned for this type");
    if (n > std::size_t(-1) / 2 / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(arena_allocate(arena(), n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) noexcept { arena_free(p); }
  // A copied container does not keep the source's document alive.
  ArenaAllocator select_on_container_copy_construction() const noexcept { return {}; }

  DocumentArena* arena() const noexcept {
    return reinterpret_cast<DocumentArena*>(word_ & ~std::uintptr_t(borrowed_bit));
  }
  template <class U>
  bool operator==(const ArenaAllocator<U>& other) const noexcept {
    return arena() == other.arena();
  }

private:
  static constexpr std::uintptr_t borrowed_bit = 1;
  // The arena's address; its lowest bit is set where the reference is borrowed.
  std::uintptr_t word_ = 0;
};

}  // namespace Qel::Xml::Detail
