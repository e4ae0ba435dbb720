// XML element tree of the tool programs: one element holds its name,
// attributes, character data and child elements; a document is its root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <list>
#include <compare>
#include <iterator>
#include <map>
#include <tuple>
#include <type_traits>
#include <utility>
#include <ostream>
#include <istream>

#include "qel/core/lgr_date.h"
#include "qel/xml/base_types.h"
#include "qel/xml/colour.h"
#include "qel/xml/document_arena.h"

namespace Qel::Xml {

class Element;
using ElementPtr = Qel::SharedPtr<Element>;

namespace Detail {
struct TreeReader;
// Reads like Element::input, one byte at a time through the reader's state
// machine and with every element on the heap: the reader as it was before it
// scanned the stream buffer in place and kept each document in an arena.
// Kept so that tests can check that both read alike.
void read_tree_by_bytes(Element& root, std::istream& in);
}  // namespace Detail

// Where and why reading XML text failed. Lines count from 0, columns from 1.
class ParsingError : public Qel::MsgExcept {
public:
  ParsingError(const StrAsc& fault, int32_t line, int32_t column);
  int32_t get_line() const { return line_; }
  int32_t get_column() const { return column_; }

private:
  int32_t line_;
  int32_t column_;
};

// Deepest element nesting the reader accepts.
inline constexpr int max_read_depth = 1024;

// Appends the text of a byte run with its entity and character references
// replaced. Throws std::invalid_argument "invalid XML entity".
void decode_entities(StrUni& out, const char* bytes, uint32_t length);
void decode_entities(StrAsc& out, const char* bytes, uint32_t length);

// Writes text as escaped XML. Characters that XML cannot carry are refused
// with Qel::MsgExcept; characters beyond the basic plane are written as one
// character reference.
void encode_entities(std::ostream& out, const StrUni& text);
void encode_entities(std::wostream& out, const StrUni& text);

// The order of attribute names: each UTF-16 unit upper-cased, then compared
// as unsigned values; a text that is a prefix of another sorts first (the
// order of StrUni's operator<, with a quick path for ASCII).
struct NameLess {
  bool operator()(const StrUni& a, const StrUni& b) const noexcept;
};

// The attributes of an element: each name once, in the order of NameLess, as
// a std::map would keep them (the same iterators, lookups and insertions as
// far as the element's users need them), held as a sorted array of pointers
// to nodes. A node stays where it is until its attribute is removed, so
// references to names and values keep as they would in a map. Nodes and the
// array come from the allocator's arena (none: the heap); the allocator holds
// a reference to that arena.
class AttributeMap {
public:
  using key_type = StrUni;
  using mapped_type = StrUni;
  using value_type = std::pair<const StrUni, StrUni>;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using key_compare = NameLess;
  using allocator_type = Detail::ArenaAllocator<value_type>;
  using reference = value_type&;
  using const_reference = const value_type&;

  template <bool Const>
  class basic_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = AttributeMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;
    using reference = std::conditional_t<Const, const value_type&, value_type&>;

    basic_iterator() noexcept = default;
    explicit basic_iterator(value_type* const* slot) noexcept : slot_(slot) {}
    // an iterator converts to a const_iterator
    template <bool C = Const, class = std::enable_if_t<C>>
    basic_iterator(const basic_iterator<false>& other) noexcept : slot_(other.slot()) {}

    reference operator*() const noexcept { return **slot_; }
    pointer operator->() const noexcept { return *slot_; }
    reference operator[](difference_type n) const noexcept { return *slot_[n]; }
    basic_iterator& operator++() noexcept { ++slot_; return *this; }
    basic_iterator operator++(int) noexcept { basic_iterator t = *this; ++slot_; return t; }
    basic_iterator& operator--() noexcept { --slot_; return *this; }
    basic_iterator operator--(int) noexcept { basic_iterator t = *this; --slot_; return t; }
    basic_iterator& operator+=(difference_type n) noexcept { slot_ += n; return *this; }
    basic_iterator& operator-=(difference_type n) noexcept { slot_ -= n; return *this; }
    friend basic_iterator operator+(basic_iterator i, difference_type n) noexcept { return i += n; }
    friend basic_iterator operator+(difference_type n, basic_iterator i) noexcept { return i += n; }
    friend basic_iterator operator-(basic_iterator i, difference_type n) noexcept { return i -= n; }
    friend difference_type operator-(const basic_iterator& a, const basic_iterator& b) noexcept {
      return a.slot_ - b.slot_;
    }
    friend bool operator==(const basic_iterator& a, const basic_iterator& b) noexcept {
      return a.slot_ == b.slot_;
    }
    friend auto operator<=>(const basic_iterator& a, const basic_iterator& b) noexcept {
      return a.slot_ <=> b.slot_;
    }
    value_type* const* slot() const noexcept { return slot_; }

  private:
    value_type* const* slot_ = nullptr;
  };
  using iterator = basic_iterator<false>;
  using const_iterator = basic_iterator<true>;

  AttributeMap() noexcept = default;
  explicit AttributeMap(const allocator_type& allocator) noexcept : allocator_(allocator) {}
  // The attributes of an element in the arena, borrowing the element's
  // reference to it.
  AttributeMap(Detail::DocumentArena* arena, Detail::BorrowArena) noexcept
      : allocator_(arena, Detail::borrow_arena) {}
  // A copy lies on the heap and does not keep the source's document alive.
  AttributeMap(const AttributeMap& other);
  AttributeMap(AttributeMap&& other) noexcept;
  AttributeMap& operator=(const AttributeMap& other);
  AttributeMap& operator=(AttributeMap&& other) noexcept;
  ~AttributeMap();

  allocator_type get_allocator() const noexcept { return allocator_; }
  // The arena the nodes come from, without taking a reference to it.
  Detail::DocumentArena* arena() const noexcept { return allocator_.arena(); }
  key_compare key_comp() const noexcept { return {}; }

  iterator begin() noexcept { return iterator(slots_); }
  iterator end() noexcept { return iterator(slots_ + size_); }
  const_iterator begin() const noexcept { return const_iterator(slots_); }
  const_iterator end() const noexcept { return const_iterator(slots_ + size_); }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  size_type size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  void clear() noexcept;
  // Room for n attributes in all without moving the array.
  void reserve(size_type n);

  iterator find(const StrUni& name) noexcept;
  const_iterator find(const StrUni& name) const noexcept;
  size_type count(const StrUni& name) const noexcept { return find(name) == end() ? 0 : 1; }
  bool contains(const StrUni& name) const noexcept { return find(name) != end(); }
  iterator lower_bound(const StrUni& name) noexcept { return iterator(slots_ + lower_index(name)); }
  const_iterator lower_bound(const StrUni& name) const noexcept {
    return const_iterator(slots_ + lower_index(name));
  }
  // Throws std::out_of_range for a name not there.
  StrUni& at(const StrUni& name);
  const StrUni& at(const StrUni& name) const;
  StrUni& operator[](const StrUni& name) { return try_emplace(name).first->second; }
  StrUni& operator[](StrUni&& name) { return try_emplace(std::move(name)).first->second; }

  // Like std::map: nothing is taken from the arguments when the name is
  // there already. A hint at the end makes names that come in order one
  // comparison each.
  template <class K, class... Args>
    requires(!std::is_convertible_v<K &&, const_iterator>)
  std::pair<iterator, bool> try_emplace(K&& name, Args&&... args) {
    const size_type at = lower_index(name);
    if (at < size_ && !NameLess()(name, slots_[at]->first)) return {iterator(slots_ + at), false};
    return {insert_node(at, std::forward<K>(name), std::forward<Args>(args)...), true};
  }
  template <class K, class... Args>
  iterator try_emplace(const_iterator hint, K&& name, Args&&... args) {
    if (hint == cend() && (size_ == 0 || NameLess()(slots_[size_ - 1]->first, name)))
      return insert_node(size_, std::forward<K>(name), std::forward<Args>(args)...);
    return try_emplace(std::forward<K>(name), std::forward<Args>(args)...).first;
  }
  template <class K, class V>
  std::pair<iterator, bool> emplace(K&& name, V&& value) {
    return try_emplace(std::forward<K>(name), std::forward<V>(value));
  }
  template <class K, class V>
  iterator emplace_hint(const_iterator hint, K&& name, V&& value) {
    return try_emplace(hint, std::forward<K>(name), std::forward<V>(value));
  }
  std::pair<iterator, bool> insert(const value_type& value) { return try_emplace(value.first, value.second); }
  template <class V>
  std::pair<iterator, bool> insert_or_assign(const StrUni& name, V&& value) {
    auto r = try_emplace(name, std::forward<V>(value));
    if (!r.second) r.first->second = std::forward<V>(value);
    return r;
  }
  iterator erase(const_iterator position) noexcept;
  iterator erase(iterator position) noexcept { return erase(const_iterator(position)); }
  size_type erase(const StrUni& name) noexcept;
  void swap(AttributeMap& other) noexcept;

private:
  friend struct Detail::TreeReader;

  size_type lower_index(const StrUni& name) const noexcept;
  void grow(size_type needed, bool exactly = false);
  template <class K, class... Args>
  iterator insert_node(size_type at, K&& name, Args&&... args) {
    if (size_ == capacity_) grow(size_ + 1);
    value_type* node = allocator_.allocate(1);
    try {
      ::new (static_cast<void*>(node)) value_type(std::piecewise_construct,
                                                  std::forward_as_tuple(std::forward<K>(name)),
                                                  std::forward_as_tuple(std::forward<Args>(args)...));
    } catch (...) {
      allocator_.deallocate(node, 1);
      throw;
    }
    for (size_type i = size_; i > at; --i) slots_[i] = slots_[i - 1];
    slots_[at] = node;
    ++size_;
    return iterator(slots_ + at);
  }
  void destroy_node(value_type* node) noexcept;
  void release_array() noexcept;

  value_type** slots_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  allocator_type allocator_;
};

class Element {
public:
  using attributes_type = AttributeMap;
  using children_type = std::list<ElementPtr, Detail::ArenaAllocator<ElementPtr>>;
  using iterator = children_type::iterator;
  using const_iterator = children_type::const_iterator;
  using attr_iterator = attributes_type::iterator;

  Element();
  explicit Element(const StrUni& name, const StrUni& cdata = StrUni());
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;
  virtual ~Element();

  // Elements read from a document lie in that document's arena; others on
  // the heap.
  static void* operator new(std::size_t bytes) { return Detail::arena_allocate(nullptr, bytes); }
  static void operator delete(void* p) noexcept;

  // Writes the element and its subtree.
  virtual void output(std::ostream& out, bool indent = true, int level = 0, bool crlf = false,
                      bool header = false);
  // Replaces the element by the document read from the stream.
  virtual void input(std::istream& in);

  // plain accessors
  const StrUni& get_name() const { return name_; }
  void set_name(const StrUni& name) { name_ = name; }
  const StrUni& get_cdata() const { return cdata_; }
  StrUni& get_cdata() { return cdata_; }
  StrAsc get_cdata_str() const;
  void set_cdata_wstr(const StrUni& value) { cdata_ = value; }
  bool get_cdata_section() const { return cdata_section_; }
  void set_cdata_section(bool value) { cdata_section_ = value; }
  Element* get_parent() const { return parent_; }
  children_type& children() { return children_; }
  const children_type& children() const { return children_; }
  iterator begin() { return children_.begin(); }
  iterator end() { return children_.end(); }
  const_iterator begin() const { return children_.begin(); }
  const_iterator end() const { return children_.end(); }
  size_t size() const { return children_.size(); }
  attributes_type& attributes() { return attributes_; }
  const attributes_type& attributes() const { return attributes_; }

  // structure
  ElementPtr add_element(const StrUni& name, const StrUni& cdata = StrUni());
  ElementPtr add_element(ElementPtr child);
  ElementPtr find_elem(const StrUni& name, uint32_t index = 0, bool create = false,
                       const StrUni& ns = StrUni());
  iterator find_elem_iter(const StrUni& name, uint32_t index = 0, const StrUni& ns = StrUni());
  StrUni qualified_name(const StrUni& name, const StrUni& ns) const;
  StrUni get_namespace_uri(const StrUni& prefixed_name) const;

  // attributes as text
  StrUni& get_attr_wstr(const StrUni& name, const StrUni& ns = StrUni());
  void set_attr_wstr(const StrUni& name, const StrUni& value);
  bool has_attribute(const StrUni& name, const StrUni& ns = StrUni()) const;
  attr_iterator find_attr(const StrUni& name, const StrUni& ns = StrUni());
  void remove_attribute(const StrUni& name, const StrUni& ns = StrUni());
  StrAsc get_attr_str(const StrUni& name, const StrUni& ns = StrUni());
  void set_attr_str(const StrUni& name, const StrAsc& value);

  // typed attributes
  bool get_attr_bool(const StrUni& name, const StrUni& ns = StrUni());
  int8_t get_attr_int1(const StrUni& name, const StrUni& ns = StrUni());
  uint8_t get_attr_uint1(const StrUni& name, const StrUni& ns = StrUni());
  int16_t get_attr_int2(const StrUni& name, const StrUni& ns = StrUni());
  uint16_t get_attr_uint2(const StrUni& name, const StrUni& ns = StrUni());
  int32_t get_attr_int4(const StrUni& name, const StrUni& ns = StrUni());
  uint32_t get_attr_uint4(const StrUni& name, const StrUni& ns = StrUni());
  int64_t get_attr_int8(const StrUni& name, const StrUni& ns = StrUni());
  double get_attr_double(const StrUni& name, const StrUni& ns = StrUni());
  float get_attr_float(const StrUni& name, const StrUni& ns = StrUni());
  Qel::Colour get_attr_colour(const StrUni& name, const StrUni& ns = StrUni());
  Qel::LgrDate get_attr_lgrdate(const StrUni& name, const StrUni& ns = StrUni());

  void set_attr_bool(const StrUni& name, bool value);
  void set_attr_int1(const StrUni& name, int8_t value);
  void set_attr_uint1(const StrUni& name, uint8_t value);
  void set_attr_int2(const StrUni& name, int16_t value);
  void set_attr_uint2(const StrUni& name, uint16_t value);
  void set_attr_int4(const StrUni& name, int32_t value);
  void set_attr_uint4(const StrUni& name, uint32_t value);
  void set_attr_int8(const StrUni& name, int64_t value);
  void set_attr_float(const StrUni& name, float value);
  void set_attr_double(const StrUni& name, double value);
  void set_attr_colour(Qel::Colour value, const StrUni& name, const StrUni& ns = StrUni());
  void set_attr_lgrdate(const StrUni& name, const Qel::LgrDate& value);

  // typed character data
  bool get_cdata_bool() const;
  int8_t get_cdata_int1() const;
  uint8_t get_cdata_uint1() const;
  int16_t get_cdata_int2() const;
  uint16_t get_cdata_uint2() const;
  int32_t get_cdata_int4() const;
  uint32_t get_cdata_uint4() const;
  int64_t get_cdata_int8() const;
  float get_cdata_float() const;
  double get_cdata_double() const;
  Qel::Colour get_cdata_colour() const;
  Qel::LgrDate get_cdata_lgrdate() const;
  void get_cdata_hex(StrBin& out) const;
  void get_cdata_base64(StrBin& out) const;

  void set_cdata_bool(bool value);
  void set_cdata_int1(int8_t value);
  void set_cdata_uint1(uint8_t value);
  void set_cdata_int2(int16_t value);
  void set_cdata_uint2(uint16_t value);
  void set_cdata_int4(int32_t value);
  void set_cdata_uint4(uint32_t value);
  void set_cdata_int8(int64_t value);
  void set_cdata_float(float value);
  void set_cdata_double(double value);
  void set_cdata_colour(Qel::Colour value);
  void set_cdata_lgrdate(const Qel::LgrDate& value);
  void set_cdata_hex(const StrBin& value);
  void set_cdata_base64(const void* bytes, uint32_t length);

  // stored-password form of attributes and character data
  void set_attr_encoded(const StrUni& name, const StrUni& value);
  void set_cdata_encoded(const StrUni& value);
  StrAsc get_attr_encoded(const StrUni& name, const StrUni& ns = StrUni());
  StrAsc get_cdata_encoded() const;

  bool operator==(const Element& other) const;
  bool operator!=(const Element& other) const { return !(*this == other); }

private:
  friend struct Detail::TreeReader;
  // An element whose containers take their nodes from the arena. The
  // element holds a reference to its arena (given up by operator delete),
  // so its containers borrow it.
  [[gnu::always_inline]] explicit Element(Detail::DocumentArena* arena)
      : attributes_(arena, Detail::borrow_arena),
        children_(children_type::allocator_type(arena, Detail::borrow_arena)) {}

  const StrUni* find_attr_value(const StrUni& name, const StrUni& ns) const;
  [[noreturn]] void throw_attr_error(const StrUni& name) const;
  template <typename T> T attr_integer(const StrUni& name, const StrUni& ns);
  template <typename T> T cdata_integer() const;

  attributes_type attributes_;
  children_type children_;
  StrUni name_;
  StrUni cdata_;
  bool cdata_section_ = false;
  Element* parent_ = nullptr;
};

}  // namespace Qel::Xml
