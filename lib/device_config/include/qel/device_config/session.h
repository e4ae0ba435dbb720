// The interface of a device session: it carries device-configuration
// commands to one device and hands each reply or failure back to the
// command's sender (a TransactionClient) on the GUI thread.
#pragma once

#include "qel/core/shared_ptr.h"
#include "qel/device_config/message.h"

#include <cstdint>
#include <list>
#include <string>

namespace Qel::Devorra {

class SessionBase {
public:
  virtual ~SessionBase() { messages.clear(); }

  // Queues a command. The session later calls at most one of the client's
  // on_message or on_failure, and only while the client lives. The last
  // argument must be false: the session numbers its own transactions.
  virtual void send(TransactionClient* client, MessageHandle command, uint32_t retry_count,
                    uint32_t timeout_ms, bool caller_sets_tran_no) = 0;
  virtual bool supports_defaults() { return true; }
  virtual void reserved_hook() {}
  virtual bool reserved_query() { return false; }

  // Texts the settings manager appends to its own when a commit or cancel
  // completes.
  std::list<std::string> messages;
};

using SessionHandle = Qel::SharedPtr<SessionBase>;

}  // namespace Qel::Devorra
