// Event types and handler parameters of the reply kinds that the device,
// Trellan-router and data-broker proxies add to those of the server proxy.
#pragma once

#include "quorvel/client/OrvaneProxies.h"

#include <stdexcept>

// Kinds of reply the shared header of the server proxy does not name.
#define QEL_EVT_DEFSKIP TDefaultEvent
#define QEL_PRM_DEFSKIP std::uint32_t transNum, std::uint32_t respCode
#define QEL_ARG_DEFSKIP transNum, respCode
#define QEL_EVT_I4TRANSMSG TTransactionMsgEvent
#define QEL_PRM_I4TRANSMSG std::uint32_t transNum, TQelMsg* msg
#define QEL_ARG_I4TRANSMSG transNum, msg
#define QEL_EVT_I2DEFMSG TDefaultMsgEvent
#define QEL_PRM_I2DEFMSG std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg
#define QEL_ARG_I2DEFMSG transNum, respCode, msg

namespace quorvel {

// Raised when a device or Trellan-router proxy cannot be created.
class ELgrDeviceProxy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quorvel
