#include "qel/xml/element.h"

#include <cwctype>
#include <stdexcept>

#include "text_util.h"

namespace Qel::Xml {

using XmlDetail::names_equal;

bool NameLess::operator()(const StrUni& a, const StrUni& b) const noexcept {
  // ASCII units are compared here; case folding never takes a unit from
  // 0x80 up to one below it, so the first unit beyond ASCII on either side
  // hands the rest to the full comparison, which then decides alike.
  const char16_t* p = a.storage();
  const char16_t* q = b.storage();
  const uint32_t n = a.length() < b.length() ? a.length() : b.length();
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t x = p[i], y = q[i];
    if ((x | y) >= 0x80) return a.compare(b, false) < 0;
    if (x == y) continue;
    if (x >= 'a' && x <= 'z') x -= 0x20;
    if (y >= 'a' && y <= 'z') y -= 0x20;
    if (x != y) return x < y;
  }
  return a.length() < b.length();
}

// ---- AttributeMap

AttributeMap::AttributeMap(const AttributeMap& other) {
  reserve(other.size_);
  for (const value_type& a : other) insert_node(size_, a.first, a.second);
}

AttributeMap::AttributeMap(AttributeMap&& other) noexcept { swap(other); }

AttributeMap& AttributeMap::operator=(const AttributeMap& other) {
  if (this == &other) return *this;
  clear();
  reserve(other.size_);
  for (const value_type& a : other) insert_node(size_, a.first, a.second);
  return *this;
}

AttributeMap& AttributeMap::operator=(AttributeMap&& other) noexcept {
  if (this == &other) return *this;
  clear();
  release_array();
  swap(other);
  return *this;
}

AttributeMap::~AttributeMap() {
  clear();
  release_array();
}

void AttributeMap::swap(AttributeMap& other) noexcept {
  std::swap(slots_, other.slots_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
  std::swap(allocator_, other.allocator_);
}

void AttributeMap::destroy_node(value_type* node) noexcept {
  node->~value_type();
  allocator_.deallocate(node, 1);
}

void AttributeMap::clear() noexcept {
  for (uint32_t i = 0; i < size_; ++i) destroy_node(slots_[i]);
  size_ = 0;
}

void AttributeMap::release_array() noexcept {
  if (slots_ != nullptr) Detail::arena_free(slots_);
  slots_ = nullptr;
  capacity_ = 0;
}

void AttributeMap::reserve(size_type n) {
  if (n > capacity_) grow(n, true);
}

void AttributeMap::grow(size_type needed, bool exactly) {
  if (needed > 0x7FFFFFFFu) throw std::bad_alloc();
  // one more attribute doubles the room; room asked for is given as asked
  // (the reader knows how many attributes a tag has)
  size_type capacity = exactly ? needed : capacity_ < 4 ? 4 : size_type(capacity_) * 2;
  if (capacity < needed) capacity = needed;
  if (capacity > 0x7FFFFFFFu) capacity = 0x7FFFFFFFu;
  auto** fresh = static_cast<value_type**>(
      Detail::arena_allocate(allocator_.arena(), capacity * sizeof(value_type*)));
  for (uint32_t i = 0; i < size_; ++i) fresh[i] = slots_[i];
  if (slots_ != nullptr) Detail::arena_free(slots_);
  slots_ = fresh;
  capacity_ = uint32_t(capacity);
}

AttributeMap::size_type AttributeMap::lower_index(const StrUni& name) const noexcept {
  size_type low = 0, high = size_;
  const NameLess less;
  while (low < high) {
    const size_type mid = (low + high) / 2;
    if (less(slots_[mid]->first, name)) low = mid + 1;
    else high = mid;
  }
  return low;
}

AttributeMap::iterator AttributeMap::find(const StrUni& name) noexcept {
  const size_type at = lower_index(name);
  if (at < size_ && !NameLess()(name, slots_[at]->first)) return iterator(slots_ + at);
  return end();
}

AttributeMap::const_iterator AttributeMap::find(const StrUni& name) const noexcept {
  const size_type at = lower_index(name);
  if (at < size_ && !NameLess()(name, slots_[at]->first)) return const_iterator(slots_ + at);
  return end();
}

StrUni& AttributeMap::at(const StrUni& name) {
  auto it = find(name);
  if (it == end()) throw std::out_of_range("AttributeMap::at");
  return it->second;
}

const StrUni& AttributeMap::at(const StrUni& name) const {
  auto it = find(name);
  if (it == end()) throw std::out_of_range("AttributeMap::at");
  return it->second;
}

AttributeMap::iterator AttributeMap::erase(const_iterator position) noexcept {
  const size_type at = size_type(position.slot() - slots_);
  destroy_node(slots_[at]);
  for (size_type i = at + 1; i < size_; ++i) slots_[i - 1] = slots_[i];
  --size_;
  return iterator(slots_ + at);
}

AttributeMap::size_type AttributeMap::erase(const StrUni& name) noexcept {
  auto it = find(name);
  if (it == end()) return 0;
  erase(it);
  return 1;
}

// ---- Element

Element::Element() = default;

static_assert(alignof(Element) <= Detail::arena_alignment,
              "elements lie in blocks of the document arena");

void Element::operator delete(void* p) noexcept {
  // An element in an arena holds a reference to it, given up with the element.
  if (Detail::DocumentArena* arena = Detail::arena_free(p)) Detail::ReleaseBatch::release(arena);
}

Element::Element(const StrUni& name, const StrUni& cdata) : name_(name), cdata_(cdata) {}

Element::~Element() {
  // One pass over the children: a child kept elsewhere forgets its parent,
  // the others go. (A second pass would fetch every child of a large
  // document from memory twice.) The arena of the attributes stays alive
  // until this element is gone (their allocator or the element itself holds
  // a reference), so the references of the subtree to it go back in one step.
  if (children_.empty()) return;
  const Detail::ReleaseBatch batch(attributes_.arena());
  // The subtree of an element read lies in the arena just behind it, in
  // document order: fetching ahead turns the walk below into a stream.
  Detail::arena_prefetch(this);
  while (!children_.empty()) {
    Element* child = children_.front().get_rep();
    if (child != nullptr && child->parent_ == this) child->parent_ = nullptr;
    children_.pop_front();
  }
}

ElementPtr Element::add_element(const StrUni& name, const StrUni& cdata) {
  ElementPtr child(new Element(name, cdata));
  child->parent_ = this;
  children_.push_back(child);
  return child;
}

ElementPtr Element::add_element(ElementPtr child) {
  child->parent_ = this;  // throws for a null pointer before anything changes
  children_.push_back(child);
  return child;
}

StrUni Element::qualified_name(const StrUni& name, const StrUni& ns) const {
  StrUni rtn;
  if (!ns.empty()) {
    for (const Element* e = this; e != nullptr; e = e->parent_) {
      const StrUni* found = nullptr;
      for (const auto& [attr_name, value] : e->attributes_) {
        if (names_equal(value, ns)) {
          found = &attr_name;
          break;
        }
      }
      if (found != nullptr) {
        const char16_t* p = found->storage();
        for (uint32_t i = 0; i < found->length(); ++i) {
          if (p[i] == u':') {
            rtn.append(p + i + 1, found->length() - i - 1);
            rtn.append(u':');
            break;
          }
        }
        break;
      }
    }
  }
  const char16_t* p = name.storage();
  uint32_t start = 0;
  for (uint32_t i = 0; i < name.length(); ++i) {
    if (p[i] == u':') {
      start = i + 1;
      break;
    }
  }
  rtn.append(p + start, name.length() - start);
  return rtn;
}

StrUni Element::get_namespace_uri(const StrUni& prefixed_name) const {
  StrUni key(u"xmlns");
  const char16_t* p = prefixed_name.storage();
  for (uint32_t i = 0; i < prefixed_name.length(); ++i) {
    if (p[i] == u':') {
      key.append(u':');
      key.append(p, i);
      break;
    }
  }
  for (const Element* e = this; e != nullptr; e = e->parent_) {
    auto it = e->attributes_.find(key);
    if (it != e->attributes_.end()) return it->second;
  }
  return StrUni();
}

Element::iterator Element::find_elem_iter(const StrUni& name, uint32_t index, const StrUni& ns) {
  uint32_t count = 0;
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    Element& child = **it;  // a null child throws
    const bool match = ns.empty() ? names_equal(child.name_, name)
                                  : names_equal(child.name_, child.qualified_name(name, ns));
    if (match && count++ == index) return it;
  }
  return children_.end();
}

ElementPtr Element::find_elem(const StrUni& name, uint32_t index, bool create, const StrUni& ns) {
  uint32_t count = 0;
  for (auto& child : children_) {
    const bool match = ns.empty() ? names_equal(child->name_, name)
                                  : names_equal(child->name_, child->qualified_name(name, ns));
    if (match && count++ == index) return child;
  }
  if (!create) throw std::invalid_argument("Specified element does not exist");
  const StrUni new_name = ns.empty() ? name : qualified_name(name, ns);
  ElementPtr rtn;
  while (count <= index) {
    rtn = add_element(new_name, StrUni());
    ++count;
  }
  return rtn;
}

const StrUni* Element::find_attr_value(const StrUni& name, const StrUni& ns) const {
  auto it = ns.empty() ? attributes_.find(name) : attributes_.find(qualified_name(name, ns));
  return it == attributes_.end() ? nullptr : &it->second;
}

StrUni& Element::get_attr_wstr(const StrUni& name, const StrUni& ns) {
  return attributes_[ns.empty() ? name : qualified_name(name, ns)];
}

void Element::set_attr_wstr(const StrUni& name, const StrUni& value) {
  attributes_[name] = value;
}

bool Element::has_attribute(const StrUni& name, const StrUni& ns) const {
  return find_attr_value(name, ns) != nullptr;
}

Element::attr_iterator Element::find_attr(const StrUni& name, const StrUni& ns) {
  return ns.empty() ? attributes_.find(name) : attributes_.find(qualified_name(name, ns));
}

void Element::remove_attribute(const StrUni& name, const StrUni& ns) {
  auto it = find_attr(name, ns);
  if (it != attributes_.end()) attributes_.erase(it);
}

StrAsc Element::get_attr_str(const StrUni& name, const StrUni& ns) {
  return XmlDetail::to_utf8(get_attr_wstr(name, ns));
}

void Element::set_attr_str(const StrUni& name, const StrAsc& value) {
  set_attr_wstr(name, XmlDetail::from_utf8({value.storage(), value.length()}));
}

StrAsc Element::get_cdata_str() const { return XmlDetail::to_utf8(cdata_); }

bool Element::operator==(const Element& other) const {
  if (!names_equal(name_, other.name_) || attributes_.size() != other.attributes_.size() ||
      children_.size() != other.children_.size())
    return false;
  for (auto a = attributes_.begin(), b = other.attributes_.begin(); a != attributes_.end();
       ++a, ++b) {
    if (!names_equal(a->second, b->second)) return false;
  }
  for (auto a = children_.begin(), b = other.children_.begin(); a != children_.end(); ++a, ++b) {
    if (!(**a == **b)) return false;
  }
  return !children_.empty() || names_equal(cdata_, other.cdata_);
}

}  // namespace Qel::Xml
