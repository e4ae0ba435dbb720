// What a node of the graph does besides being drawn: route reset and verify
// through a RouterResetter, a ping series through a Pinger (optionally
// while a CommResourceManager holds the node's link), each outcome written
// as a line of the main window's log and, for pings, also passed to the
// node's ping dialog. Plain C++; the node shape owns one.
#pragma once

#include "qel/core/lgr_date.h"
#include "qel/messaging/clients/router_comm_resource.h"
#include "qel/messaging/clients/pinger.h"
#include "qel/messaging/clients/router_base.h"
#include "qel/platform/mainloop.h"

#include <functional>
#include <memory>
#include <string>

namespace TrellanGraph {

// What the node needs of its canvas and of the main window.
class NodeActionsHost {
public:
  virtual ~NodeActionsHost() = default;
  // The name of the router the canvas follows.
  virtual std::u16string get_router_name() = 0;
  // The canvas's logged-on client whose session the node's clients share
  // (null before a connection).
  virtual Mirex::ClientBase* get_session_client() = 0;
  // Writes a line into the main window's log with the time given; returns
  // the line's time stamp ("%H:%M:%S.%3").
  virtual std::string add_log_message_at(const Qel::LgrDate& time, const std::string& text) = 0;
};

// The text of a reset or verify outcome (the whole log line).
std::string reset_outcome_line(uint32 outcome, bool reset);
// The reason of a failed ping (outcomes 2 to 10 and others).
std::string ping_failure_reason(uint32 outcome);
// The time stamp of a log line.
std::string log_time_stamp(const Qel::LgrDate& time);

// Counts of one ping series and its statistics block.
struct PingStatistics {
  uint32 received = 0;
  uint32 failed = 0;
  uint32 maximum = 0;
  uint32 minimum = 2147483647;
  uint32 total = 0;
  void reply(uint32 round_trip);
  // The four lines written when a series ends; empty when nothing was sent.
  std::string block(uint16 address) const;
};

class NodeActions : public Mirex::TnRouter::RouterResetterClient,
                    public Mirex::TnRouter::PingerClient,
                    public Mirex::TnRouter::CommResourceManagerClient {
public:
  NodeActions(NodeActionsHost& host, uint16 address);
  ~NodeActions() override;
  NodeActions(const NodeActions&) = delete;
  NodeActions& operator=(const NodeActions&) = delete;

  void set_address(uint16 address) { address_ = address; }
  uint16 get_address() const { return address_; }

  // Reset (true) or verify (false) the node's routes; one at a time.
  void reset_node(bool reset);
  bool is_resetting() const { return static_cast<bool>(resetter_); }

  // True when the series started; a count of 0 still sends one ping.
  bool start_pinging(uint32 count, uint16 packet_size, uint32 delay_ms, bool maintain_connection,
                     uint16 relay_address);
  void stop_pinging();
  bool is_pinging() const { return pinging_; }
  bool is_holding_link() const { return static_cast<bool>(link_holder_); }
  const PingStatistics& statistics() const { return stats_; }

  // Each ping log line (time stamp, text) and the end of a series, for the
  // node's ping dialog.
  std::function<void(const std::string& stamp, const std::string& text)> on_ping_log;
  std::function<void()> on_pinging_finished;

  // Client callbacks.
  void on_complete(Mirex::TnRouter::RouterResetter* resetter, uint32 outcome) override;
  void on_complete(Mirex::TnRouter::Pinger* pinger, uint32 outcome, uint32 round_trip_msec,
                   uint16 packet_size) override;
  void on_started(Mirex::TnRouter::CommResourceManager* manager) override;
  void on_failure(Mirex::TnRouter::CommResourceManager* manager, uint32 code) override;
  // The delay between a result and the next ping has passed.
  void on_timer();

protected:
  // Start the clients on the canvas's session (tests replace them).
  virtual void start_pinger();
  virtual void start_resetter(Mirex::TnRouter::RouterResetter& resetter);
  virtual void start_link_holder(Mirex::TnRouter::CommResourceManager& holder);

private:
  void log(const std::string& text);
  void post_ping_log(const std::string& text);
  void post_ping_log_at(const Qel::LgrDate& time, const std::string& text);
  void restart_pinger_or_finish();
  void hold_link();
  void release_link();
  void finish_pinging();
  void cancel_timer();

  NodeActionsHost& host_;
  uint16 address_;
  Qel::SharedPtr<Mirex::TnRouter::RouterResetter> resetter_;
  bool reset_flag_ = true;
  Qel::SharedPtr<Mirex::TnRouter::Pinger> pinger_;
  std::unique_ptr<Mirex::TnRouter::CommResourceManager> link_holder_;
  bool waiting_for_hold_ = false;
  bool pinging_ = false;
  uint32 count_ = 0;
  uint32 delay_ = 0;
  bool maintain_connection_ = false;
  PingStatistics stats_;
  qel::platform::TimerId timer_ = 0;
};

}  // namespace TrellanGraph
