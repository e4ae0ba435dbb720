// Live-object registry: a raw pointer kept by a timer, dispatcher or client
// callback is checked with InstanceValidator::is_valid<T> before it is used.
#pragma once

#include <iosfwd>

namespace Qel {

class InstanceValidator {
public:
  InstanceValidator();
  InstanceValidator(const InstanceValidator&);
  InstanceValidator& operator=(const InstanceValidator&) { return *this; }
  virtual ~InstanceValidator();

  // True when the pointer names a live registered object of class T (or of a
  // class derived from T). P must derive from InstanceValidator.
  template <class T, class P>
  static bool is_valid(const P* pointer) {
    if (pointer == nullptr) return false;
    const InstanceValidator* base = pointer;
    Guard guard;
    return is_registered(base) && dynamic_cast<const T*>(base) != nullptr;
  }

  // Writes the class name of every live object, one per line.
  static void list_instances(std::ostream& out);

private:
  // Holds the registry lock for the look-up and the cast.
  class Guard {
  public:
    Guard();
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
  };
  static bool is_registered(const InstanceValidator* object);
};

}  // namespace Qel
