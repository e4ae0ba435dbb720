// Runs work later on the GUI thread through the process's main loop, and
// only while its owner is still alive: the owner keeps a LifeToken and the
// posted task holds a weak reference to it.
#pragma once

#include <functional>
#include <memory>

namespace Qel::Messaging {

class LifeToken {
public:
  LifeToken() : alive_(std::make_shared<char>(0)) {}
  LifeToken(const LifeToken&) : LifeToken() {}
  LifeToken& operator=(const LifeToken&) { return *this; }

  // Queues the task; false when there is no main loop (the task is dropped).
  // Safe from any thread.
  bool post(std::function<void()> task) const;

private:
  std::shared_ptr<char> alive_;
};

}  // namespace Qel::Messaging
