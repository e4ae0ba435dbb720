// Marks, while alive, that the program itself is changing controls, so that
// handlers can tell its changes from the user's. GUI thread only.
#pragma once

#include "qel/core/types.h"

namespace Qel {

class NestingGuard {
public:
  NestingGuard() { ++count_; }
  ~NestingGuard() { --count_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  static bool is_active() { return count_ > 0; }

private:
  static inline int32 count_ = 0;
};

}  // namespace Qel
