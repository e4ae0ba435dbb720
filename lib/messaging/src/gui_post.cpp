#include "qel/messaging/gui_post.h"

#include "qel/platform/mainloop.h"

namespace Qel::Messaging {

bool LifeToken::post(std::function<void()> task) const {
  if (!qel::platform::has_main_loop()) return false;
  std::weak_ptr<char> weak = alive_;
  qel::platform::main_loop().post([weak, task = std::move(task)] {
    if (weak.lock()) task();
  });
  return true;
}

}  // namespace Qel::Messaging
