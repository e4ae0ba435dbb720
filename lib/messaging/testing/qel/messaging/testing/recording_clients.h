// Clients for tests that record what the client bases tell them: how often
// they became ready, the failure codes in order, a router's addresses and
// the server time estimator's outcome. Tests of every library above the
// messaging library use these instead of writing their own.
#pragma once

#include <vector>

#include "qel/messaging/clients/client_base.h"
#include "qel/messaging/clients/device_base.h"
#include "qel/messaging/clients/router_base.h"
#include "qel/messaging/clients/server_time_estimator.h"

namespace msgtest {

// A logged-on server session (also the logon other clients start from).
class RecordingClient : public Mirex::ClientBase {
 public:
  void on_ready() override { ++ready; }
  void on_failure(uint32 code) override { failures.push_back(code); }
  int ready = 0;
  std::vector<uint32> failures;
};

class RecordingRouterClient : public Mirex::TnRouter::TnRouterBase {
 public:
  void on_router_ready() override { ++ready; }
  void on_router_failure(uint32 code) override { failures.push_back(code); }
  void on_router_address(uint16 address) override { addresses.push_back(address); }
  int ready = 0;
  std::vector<uint32> failures;
  std::vector<uint16> addresses;
};

class RecordingDeviceClient : public Mirex::Device::DeviceBase {
 public:
  void on_device_ready() override { ++ready; }
  void on_device_failure(uint32 code) override { failures.push_back(code); }
  int ready = 0;
  std::vector<uint32> failures;
};

// Also keeps the estimator's state as it was during the call.
class RecordingEstimatorClient : public Mirex::Orvane::ServerTimeEstimatorClient {
 public:
  void on_started(Mirex::Orvane::ServerTimeEstimator* e) override {
    started = true;
    state_when_called = e->get_estimator_state();
  }
  void on_failure(Mirex::Orvane::ServerTimeEstimator* e, uint32 code) override {
    failures.push_back(code);
    state_when_called = e->get_estimator_state();
  }
  bool started = false;
  uint32 state_when_called = 99;
  std::vector<uint32> failures;
};

}  // namespace msgtest
