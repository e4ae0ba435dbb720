// Start of a client that stores its own client pointer and state before the
// base start: both go back to standby when the base start throws.
#pragma once

#include "qel/core/types.h"

namespace Mirex::Detail {

template <class Client, class BaseStart>
void guarded_start(Client*& slot, uint32& state, Client* client, uint32 starting, BaseStart&& base_start) {
  slot = client;
  state = starting;
  try {
    base_start();
  } catch (...) {
    state = 0;
    slot = nullptr;
    throw;
  }
}

}  // namespace Mirex::Detail
