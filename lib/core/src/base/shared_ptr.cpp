#include "qel/core/instance_validator.h"
#include "qel/core/shared_ptr.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <typeinfo>
#include <unordered_set>

namespace Qel {

namespace Detail {

std::string type_display_name(const std::type_info& type, bool is_class) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
  return is_class ? "class " + name : name;
}

}  // namespace Detail

namespace {

struct Registry {
  std::recursive_mutex lock;
  std::unordered_set<const InstanceValidator*> live;
};

// Never destroyed, so objects that outlive static destruction can still leave.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

// Set up before main so the first objects of any thread find it ready.
[[maybe_unused]] const Registry& registry_at_start = registry();

}  // namespace

InstanceValidator::InstanceValidator() {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  r.live.insert(this);
}

InstanceValidator::InstanceValidator(const InstanceValidator&) : InstanceValidator() {}

InstanceValidator::~InstanceValidator() {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  r.live.erase(this);
}

InstanceValidator::Guard::Guard() { registry().lock.lock(); }
InstanceValidator::Guard::~Guard() { registry().lock.unlock(); }

bool InstanceValidator::is_registered(const InstanceValidator* object) {
  return registry().live.count(object) != 0;
}

void InstanceValidator::list_instances(std::ostream& out) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  for (const InstanceValidator* object : r.live)
    out << Detail::type_display_name(typeid(*object), true) << "\n";
}

}  // namespace Qel
