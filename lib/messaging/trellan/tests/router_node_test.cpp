// One router and its ports, driven with messages as a neighbour would send
// them: life cycle, tables, queue, node commands, transactions and focus,
// delivery failures, encryption and the debug report.
#include "qel/core/exceptions.h"
#include "qel/core/signature.h"
#include "trellan_support.h"

#include <gtest/gtest.h>

namespace {

using namespace TrellanTest;

// A message from neighbour `from` as a port delivers it.
Qel::SharedPtr<Message> from_neighbour(uint16 from, uint16 to, int32 protocol, const Bytes& body) {
  Qel::SharedPtr<Message> m(new Message(body.data(), uint32(body.size()), 0, true));
  m->source = m->physical_source = from;
  m->destination = to;
  m->protocol = protocol;
  return m;
}

std::vector<Qel::SharedPtr<Message>> decoded(const MemoryPort& port) {
  std::vector<Qel::SharedPtr<Message>> out;
  for (const Bytes& f : port.frames) out.push_back(decode_frame(f.data(), uint32(f.size())));
  return out;
}

class Node : public TrellanFixture {
protected:
  Node() : router_(timer_), port_(router_, "Com1") { router_.set_this_node_address(1); }
  ~Node() override { router_.shut_down(); }
  // Makes `address` a confirmed neighbour on the port.
  void neighbour(uint16 address, bool is_router = true) {
    router_.on_neighbour_hello(&port_, address, false, 1, 60);
    if (is_router) router_.on_neighbour_hello(&port_, address, true, 1, 60);
    router_.get_neighbours().at(address)->hello_count = 0;
  }
  // The body of the first TrelCtrl frame of that type the port sent; empty when none.
  static Bytes sent(const MemoryPort& port, uint8 type) {
    for (const auto& m : decoded(port))
      if (m->protocol == 0 && m->bytes_stored() > 0 && m->get_data()[0] == type) return m->to_bytes();
    return {};
  }
  void deliver(const Qel::SharedPtr<Message>& m) {
    router_.on_port_message(&port_, m);
    loop_.run_until_idle();
  }
  // Sends whatever waits for the port.
  void drain() {
    port_.drain();
    loop_.run_until_idle();
  }
  TestRouter router_;
  MemoryPort port_;
};

TEST_F(Node, AddressChangesSendGoodbyeOnlyFromAnAddress) {
  Qel::SharedPtr<OneShot> timer = timer_;
  TestRouter fresh(timer);
  MemoryPort active(fresh, "a");
  MemoryPort offline(fresh, "b");
  offline.active = false;
  EXPECT_EQ(fresh.get_neighbour_list_version(), 255);
  fresh.set_this_node_address(5);  // from 0: no goodbye
  EXPECT_TRUE(active.frames.empty());
  EXPECT_EQ(fresh.get_neighbour_list_version(), 0);
  EXPECT_EQ(fresh.get_routers().count(5), 1u);
  fresh.set_this_node_address(5);  // the same: nothing
  EXPECT_EQ(fresh.get_neighbour_list_version(), 0);

  fresh.on_neighbour_hello(&active, 9, true, 1, 60);
  fresh.set_this_node_address(6);
  ASSERT_EQ(active.frames.size(), 1u);
  EXPECT_TRUE(offline.frames.empty());
  auto goodbye = decoded(active)[0];
  EXPECT_EQ(goodbye->get_data()[0], 13);
  EXPECT_EQ(goodbye->source, 5);
  EXPECT_EQ(goodbye->destination, 4095);
  EXPECT_EQ(goodbye->priority, 3);
  EXPECT_TRUE(fresh.get_neighbours().empty());
  fresh.shut_down();
}

TEST_F(Node, PortsAndStaticRoutesAreRegisteredOnce) {
  router_.add_port(&port_);
  EXPECT_EQ(router_.get_ports().size(), 1u);
  MemoryPort other(router_, "Com2");
  other.worst_case_response = 5000;
  router_.add_static_route(40, &port_, 7);
  router_.add_static_route(40, &other, 8);  // the first stays
  ASSERT_TRUE(router_.find_route(40));
  EXPECT_EQ(router_.find_route(40)->neighbour, 7);
  EXPECT_EQ(router_.get_round_trip_time(40), 1000u);
  EXPECT_TRUE(router_.can_route(40));
  EXPECT_TRUE(router_.can_route(4095));
  router_.remove_port(&port_);
  EXPECT_FALSE(router_.find_route(40));
  EXPECT_EQ(router_.get_ports().size(), 1u);
}

TEST_F(Node, QueueKeepsPriorityOrderAndLinkMustBeOpenMessagesGiveWay) {
  port_.hold = true;
  router_.add_static_route(30, &port_, 7);
  std::vector<Qel::SharedPtr<Message>> sent;
  for (int32 priority : {1, 3, 1}) {
    Qel::SharedPtr<Message> m(new Blp5Message(uint8(priority)));
    m->destination = 30;
    m->priority = priority;
    ASSERT_TRUE(router_.send_message(m));
    sent.push_back(m);
  }
  const auto& queue = router_.get_unrouted_messages();
  std::vector<Message*> order;
  for (const auto& m : queue) order.push_back(m.get());
  EXPECT_EQ(order, (std::vector<Message*>{sent[1].get(), sent[0].get(), sent[2].get()}));

  // A link-must-be-open message gives way to the next message to its destination.
  Qel::SharedPtr<Message> must(new Message(0));
  must->destination = 31;
  must->link_must_be_open = true;
  router_.add_static_route(31, &port_, 7);
  router_.send_message(must);
  Qel::SharedPtr<Message> second(new Message(0));
  second->destination = 31;
  second->link_must_be_open = true;
  router_.send_message(second);
  EXPECT_EQ(router_.get_unrouted_messages().size(), 5u);  // queuing one removes nothing
  Qel::SharedPtr<Message> plain(new Message(0));
  plain->destination = 31;
  router_.send_message(plain);
  EXPECT_EQ(router_.get_unrouted_messages().size(), 4u);
  EXPECT_EQ(router_.count_waiting_messages(&port_, 7), 4u);

  // Taken out in queue order, one hop more on each.
  Qel::SharedPtr<Message> out;
  ASSERT_TRUE(router_.get_next_message(&port_, 7, out));
  EXPECT_EQ(out.get(), sent[1].get());
  EXPECT_EQ(out->hop_count, 1);
  EXPECT_EQ(out->physical_destination, 7);
  EXPECT_EQ(router_.get_highest_priority(&port_), 1);
}

TEST_F(Node, MessagesForThisNodeAndBroadcastsAreTakenHere) {
  MemoryPort offline(router_, "Com2");
  offline.active = false;
  Qel::SharedPtr<Message> echo(new TrelCtrlMessage);
  static_cast<TrelCtrlMessage&>(*echo).set_message_type(TrelCtrlMessage::type_get_port_names);
  echo->destination = 4095;
  router_.send_message(echo);
  // Out on both ports, and answered by the node itself (to itself).
  EXPECT_EQ(port_.frames.size(), 1u);
  EXPECT_EQ(offline.frames.size(), 1u);
  EXPECT_TRUE(router_.get_unrouted_messages().empty());
  EXPECT_EQ(router_.ctrl_seen.size(), 2u);  // the command and its answer (149)
  EXPECT_EQ(router_.ctrl_seen[1].first, 149);
}

struct EchoCase {
  Bytes body;
  Bytes payload;
};

TEST_F(Node, NodeCommandsAreAnsweredByTheNode) {
  neighbour(2, false);
  // Echo: a short body is all payload; 8 bytes are the sender's time only.
  for (const EchoCase& c : {EchoCase{{5, 9, 0xAB, 0xCD}, {0xAB, 0xCD}},
                            EchoCase{{5, 9, 1, 2, 3, 4, 5, 6, 7, 8}, {}},
                            EchoCase{{5, 9, 1, 2, 3, 4, 5, 6, 7, 8, 0xEE}, {0xEE}}}) {
    port_.frames.clear();
    deliver(from_neighbour(2, 1, 0, c.body));
    drain();
    const Bytes bytes = sent(port_, 133);
    ASSERT_EQ(bytes.size(), 10 + c.payload.size());
    EXPECT_EQ(bytes[1], 9);
    EXPECT_EQ(Bytes(bytes.begin() + 10, bytes.end()), c.payload);
    EXPECT_EQ(decoded(port_).back()->destination, 2);
  }
  // Port names, in registration order.
  MemoryPort second(router_, "Radio");
  port_.frames.clear();
  deliver(from_neighbour(2, 1, 0, {21, 4}));
  drain();
  const Bytes names = sent(port_, 149);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(std::string(names.begin() + 2, names.end()), std::string("Com1\0Radio\0", 11));
  // Send hello request: the port name compares without case.
  port_.frames.clear();
  deliver(from_neighbour(2, 1, 0, {22, 5, 'r', 'A', 'D', 'I', 'O', 0}));
  drain();
  EXPECT_FALSE(sent(second, 14).empty());
  EXPECT_EQ(sent(port_, 150), (Bytes{150, 5, 0}));
  port_.frames.clear();
  deliver(from_neighbour(2, 1, 0, {22, 6, 'X', 0}));
  drain();
  EXPECT_EQ(sent(port_, 150), (Bytes{150, 6, 1}));
}

TEST_F(Node, HelloFromANodeThePortRefusesIsIgnored) {
  port_.refused.insert(3);
  deliver(from_neighbour(3, 1, 0, {9, 1, 1, 1, 0, 60}));
  drain();
  EXPECT_TRUE(sent(port_, 137).empty());
  EXPECT_EQ(router_.get_neighbours().count(3), 0u);
  // An allowed one is recorded confirmed, as no router yet, and answered.
  deliver(from_neighbour(4, 1, 0, {9, 1, 1, 1, 0, 60}));
  drain();
  ASSERT_EQ(router_.get_neighbours().count(4), 1u);
  EXPECT_FALSE(router_.get_neighbours().at(4)->unconfirmed);
  EXPECT_FALSE(router_.get_neighbours().at(4)->is_router);
  EXPECT_EQ(sent(port_, 137), (Bytes{137, 1, 1, 1, 0, 60}));
}

TEST_F(Node, BeaconDelayIsBoundByTheResponseTimeAndZeroWithoutOne) {
  port_.worst_case_response = 0;
  router_.on_neighbour_heard(&port_, 8, true);
  EXPECT_EQ(router_.get_neighbours().at(8)->hello_delay, 0u);
  port_.worst_case_response = 700;
  for (uint16 a = 10; a < 30; ++a) {
    router_.on_neighbour_heard(&port_, a, true);
    EXPECT_LT(router_.get_neighbours().at(a)->hello_delay, 700u);
  }
}

struct VersionCase {
  uint8 stored;
  uint8 received;
  bool asks_full_list;
};

TEST_F(Node, ListVersionJumpsAskForTheFullList) {
  for (const VersionCase& c : {VersionCase{5, 6, false}, VersionCase{5, 7, true}, VersionCase{5, 5, false},
                               VersionCase{255, 0, true}, VersionCase{9, 3, true}}) {
    SCOPED_TRACE(int(c.received));
    neighbour(2);
    auto record = router_.get_routers().at(2);
    record->list_version = c.stored;
    record->get_list = false;
    Message list(0);
    list.write_byte(c.received);
    router_.on_neighbour_list(2, list, 1);
    EXPECT_EQ(record->get_list, c.asks_full_list);
    EXPECT_EQ(record->list_version, c.received);
  }
}

TEST_F(Node, IncompleteListFromANeighbourKeepsTheLinkAndLogs) {
  neighbour(2);
  Message list(0);
  list.write_byte(1);
  list.write_uint2(NeighbourEntry{true, 1, 3}.to_word());  // 2 hears 3 but not us
  router_.on_neighbour_list(2, list, 0);
  EXPECT_TRUE(router_.logged_comms("Neighbour list from neighbour router, 2, is incomplete"));
  EXPECT_TRUE(router_.find_route(2));
  ASSERT_TRUE(router_.find_route(3));
  EXPECT_EQ(router_.find_route(3)->neighbour, 2);
}

TEST_F(Node, SoftResetDoubtsAndHardResetEmptiesEverything) {
  neighbour(2);
  port_.hold = true;
  router_.add_static_route(50, &port_, 2);
  Qel::SharedPtr<Message> waiting(new Blp5Message(3));
  waiting->destination = 50;
  router_.send_message(waiting);
  auto* client = new ClientTran(&router_, timer_, 1, 2);
  Qel::SharedPtr<TrellanTran> tran(client);
  router_.open_transaction(tran);

  deliver(from_neighbour(2, 1, 0, {12, 1, 1}));  // soft
  EXPECT_EQ(router_.get_unrouted_messages().size(), 1u);
  EXPECT_EQ(router_.get_transactions().size() >= 1, true);
  EXPECT_TRUE(router_.get_routers().at(2)->get_list);

  deliver(from_neighbour(2, 1, 0, {12, 2}));  // hard
  EXPECT_TRUE(router_.get_unrouted_messages().empty());
  EXPECT_TRUE(router_.get_transactions().empty());
  EXPECT_TRUE(router_.get_focus_requests().empty());
  EXPECT_FALSE(router_.get_current_focus());
  EXPECT_FALSE(router_.get_control_transaction());
  EXPECT_TRUE(router_.get_neighbours().empty());
  EXPECT_EQ(client->failures, std::vector<uint32>{1});
  EXPECT_TRUE(router_.logged_debug("Qel::Trellan::Router::on_reset_routes_cmd", "Cancelling all transactions"));
}

TEST_F(Node, LeafModeDropsNeighboursAndSaysItDoesNotRoute) {
  neighbour(2);
  const uint8 version = router_.get_neighbour_list_version();
  router_.set_leaf_node(true);
  EXPECT_TRUE(router_.get_neighbours().empty());
  EXPECT_EQ(router_.get_neighbour_list_version(), uint8(version + 2));  // the loss and the mode
  port_.frames.clear();
  deliver(from_neighbour(2, 1, 0, {9, 3, 1, 1, 0, 60}));
  drain();
  EXPECT_EQ(sent(port_, 137), (Bytes{137, 3, 0, 1, 0, 60}));
  EXPECT_EQ(router_.get_routers().count(2), 0u);
}

TEST_F(Node, TransactionNumbersWrapAndNeverRetryTheLastGiven) {
  router_.set_last_transaction_number(254);
  std::vector<Qel::SharedPtr<TrellanTran>> open;
  auto start = [&](uint16 destination) {
    auto* t = new ClientTran(&router_, timer_, 1, destination);
    t->ask_focus = false;
    open.emplace_back(t);
    return router_.open_transaction(open.back());
  };
  EXPECT_EQ(start(20), 255);
  EXPECT_EQ(start(20), 1);
  EXPECT_EQ(start(21), 2);  // one counter for every destination

  // Last given 7, and 8..255 and 1..6 in use: no number, even though 7 is free.
  TestRouter other(timer_);
  other.set_this_node_address(1);
  for (int n = 1; n <= 254; ++n) {
    auto* t = new ClientTran(&other, timer_, 1, 40);
    t->ask_focus = false;
    other.set_last_transaction_number(uint8(n >= 7 ? n + 1 : n) - 1);
    other.open_transaction(Qel::SharedPtr<TrellanTran>(t));
  }
  other.set_last_transaction_number(7);
  Qel::SharedPtr<TrellanTran> extra(new ClientTran(&other, timer_, 1, 40));
  try {
    other.open_transaction(extra);
    FAIL() << "a number was given";
  } catch (const Qel::MsgExcept& e) {
    EXPECT_STREQ(e.what(), "no available transaction numbers");
  }
  EXPECT_TRUE(other.logged_debug("Qel::Trellan::Router", "start debug report"));
  // From the maintenance timer the same shortage is logged, not thrown.
  Message list(0);
  list.write_byte(1);
  other.on_neighbour_list(40, list, 0);
  advance(1100);
  EXPECT_TRUE(other.logged_debug("Qel::Trellan::Router::onOneShotFired", "no available transaction numbers"));
  other.shut_down();
}

TEST_F(Node, WatchdogAllowsForTheRouteAndIsCappedOnDialledLinks) {
  port_.worst_case_response = 30000;
  router_.add_static_route(60, &port_, 2);
  auto* client = new ClientTran(&router_, timer_, 1, 60);
  client->ask_focus = false;
  Qel::SharedPtr<TrellanTran> tran(client);
  router_.open_transaction(tran);
  client->set_round_trip_time(1000);
  EXPECT_EQ(client->watchdog_interval(), 38500u);
  port_.dialed = true;
  EXPECT_EQ(client->watchdog_interval(), 35000u);
  client->set_round_trip_time(0);
  EXPECT_EQ(client->watchdog_interval(), 0u);
}

TEST_F(Node, AFurtherMessageRestartsTheWatchdogItArmed) {
  neighbour(2);
  auto* client = new ClientTran(&router_, timer_, 1, 2);
  client->ask_focus = false;
  Qel::SharedPtr<TrellanTran> tran(client);
  router_.open_transaction(tran);
  client->set_round_trip_time(1000);
  for (uint8 type : {40, 41}) {
    Qel::SharedPtr<Message> command(new TrelCtrlMessage);
    static_cast<TrelCtrlMessage&>(*command).set_message_type(type);
    client->send_trelctrl(command);
  }
  drain();
  std::string armed;
  for (const auto& [source, text] : router_.debug)
    if (source == "arm transaction watchdog") armed = text.substr(text.rfind('"') + 1);
  ASSERT_FALSE(armed.empty());
  EXPECT_TRUE(router_.logged_debug("reset transaction watchdog", "Client"));
  client->release_focus();  // names the watchdog it disarms: the one first armed
  EXPECT_TRUE(router_.logged_debug("TrellanTran release focus", "Client\",\"" + armed));
}

TEST_F(Node, FocusGoesByPriorityAfterAHelloToTheNextHop) {
  // 2 is recorded but not verified: the first focus holder is a hello to it.
  router_.on_neighbour_heard(&port_, 2, false);
  router_.add_static_route(70, &port_, 2);
  router_.set_last_transaction_number(0);
  std::vector<ClientTran*> clients;
  std::vector<Qel::SharedPtr<TrellanTran>> held;
  for (int32 priority : {1, 1, 2}) {
    auto* t = new ClientTran(&router_, timer_, priority, 70);
    clients.push_back(t);
    held.emplace_back(t);
    router_.open_transaction(held.back());
  }
  ASSERT_TRUE(router_.get_current_focus());
  EXPECT_EQ(router_.get_current_focus()->format_text(), "TrelCtrl::Hello\",\"2");
  // The higher priority ahead; equal priorities in the order they asked.
  std::vector<TrellanTran*> waiting;
  for (const auto& t : router_.get_focus_requests()) waiting.push_back(t.get());
  EXPECT_EQ(waiting, (std::vector<TrellanTran*>{clients[2], clients[0], clients[1]}));
  // The hello is answered: the focus goes to the waiting transactions in order.
  drain();
  const uint8 hello_number = router_.get_current_focus()->get_transaction_number();
  deliver(from_neighbour(2, 1, 0, {137, hello_number, 0, 1, 0, 60}));  // no router: no list exchange
  advance(50);
  EXPECT_EQ(router_.get_current_focus().get(), clients[2]);
  clients[2]->release_focus();
  advance(50);
  EXPECT_EQ(router_.get_current_focus().get(), clients[0]);
  clients[0]->release_focus();
  advance(50);
  EXPECT_EQ(router_.get_current_focus().get(), clients[1]);
}

TEST_F(Node, DeliveryFailuresReachTheirTransactionWithTheirText) {
  neighbour(2);
  struct Case {
    uint8 code;
    int32 protocol;
    const char* text;
    uint32 seen;
  };
  for (const Case& c : {Case{20, 0, "unrecognised failure", 0}, Case{2, 3, "encryption is not supported", 2},
                        Case{3, 0, "timed out or resource error", 3}}) {
    auto* client = new ClientTran(&router_, timer_, 1, 2);
    client->ask_focus = false;
    Qel::SharedPtr<TrellanTran> tran(client);
    const uint8 number = router_.open_transaction(tran);
    // 129: code, word A (protocol, destination 2), word B (hop 1, source 1), the first bytes.
    deliver(from_neighbour(2, 1, 0, {129, 0, c.code, uint8(c.protocol << 4), 2, 0x10, 1, 0x33, number}));
    EXPECT_TRUE(router_.logged_comms(std::string("delivery failure received\",\"") + c.text)) << c.text;
    if (c.protocol == 0) {
      EXPECT_EQ(client->failures, std::vector<uint32>{c.seen});
    }
    router_.close_transaction(2, number);
  }
}

TEST_F(Node, UnhandledMessagesDrawFailuresButFailuresAndShortOnesDoNot) {
  neighbour(2, false);
  deliver(from_neighbour(2, 1, 2, {1, 2, 3}));  // a datagram: failure 4
  drain();
  EXPECT_EQ(sent(port_, 129), (Bytes{129, 0, 4, 0x20, 1, 0x00, 2, 1, 2, 3}));
  port_.frames.clear();
  deliver(from_neighbour(2, 1, 0, {7}));                // too short: taken
  deliver(from_neighbour(2, 1, 0, {200, 3}));           // a response nobody waits for
  deliver(from_neighbour(2, 1, 0, {131, 3}));           // dropped
  auto last_hop = from_neighbour(2, 1, 1, {1, 2});
  last_hop->hop_count = 15;
  deliver(last_hop);
  drain();
  EXPECT_TRUE(sent(port_, 129).empty());
}

TEST_F(Node, ForwardingCountsHopsAndDropsAtTheLast) {
  neighbour(2, false);
  MemoryPort onward(router_, "Com2");
  router_.on_neighbour_hello(&onward, 3, false, 1, 60);
  for (uint8 hops : {0, 13, 14, 15}) {
    auto m = from_neighbour(2, 3, 1, {1, 2});
    m->hop_count = hops;
    deliver(m);
    onward.drain();
  }
  std::vector<int> seen;
  for (const auto& m : decoded(onward))
    if (m->protocol == 1) seen.push_back(m->hop_count);
  EXPECT_EQ(seen, (std::vector<int>{1, 14, 15}));
  // Nowhere to go: failure 1 back to the source.
  port_.frames.clear();
  deliver(from_neighbour(2, 77, 1, {1, 2}));
  drain();
  const Bytes failure = sent(port_, 129);
  ASSERT_GE(failure.size(), 3u);
  EXPECT_EQ(failure[2], 1);
}

TEST_F(Node, DebugReportOfAnEmptyRouterIsItsStartAndStopLines) {
  TestRouter bare(timer_);
  bare.log_debug_report();
  ASSERT_EQ(bare.debug.size(), 2u);
  EXPECT_EQ(bare.debug[0], (std::pair<std::string, std::string>{"Qel::Trellan::Router", "start debug report"}));
  EXPECT_EQ(bare.debug[1], (std::pair<std::string, std::string>{"Qel::Trellan::Router", "stop debug report"}));
  router_.debug.clear();
  router_.log_debug_report();
  EXPECT_TRUE(router_.logged_debug("Qel::Trellan::Router Port",
                                   "Com1\",\"active\",\"beacon: 0\",\"verify: 60\",\"response: 1000\",\"waiting: 0"));
  bare.shut_down();
}

TEST_F(Node, AfterShutDownNothingRuns) {
  auto* client = new ClientTran(&router_, timer_, 1, 2);
  Qel::SharedPtr<TrellanTran> tran(client);
  router_.open_transaction(tran);
  router_.shut_down();
  EXPECT_TRUE(router_.get_transactions().empty());
  EXPECT_EQ(client->get_router(), nullptr);
  EXPECT_EQ(router_.open_transaction(tran), 0);
  EXPECT_FALSE(router_.send_message(Qel::SharedPtr<Message>(new Message(0))));
  advance(3000);
}

TEST_F(Node, SilentNeighbourIsDroppedAfterItsFourthFailedHello) {
  neighbour(2, false);
  router_.on_neighbour_heard(&port_, 3, false);  // unconfirmed: one failure is enough
  router_.verify_port_neighbours(&port_);
  int hellos_to_2 = 0;
  for (int second = 0; second < 30 && router_.get_neighbours().count(2) != 0; ++second) advance(1000);
  for (const auto& m : decoded(port_))
    if (m->get_data()[0] == 9 && m->physical_destination == 2) ++hellos_to_2;
  EXPECT_EQ(router_.get_neighbours().count(2), 0u);
  EXPECT_EQ(router_.get_neighbours().count(3), 0u);
  EXPECT_EQ(hellos_to_2, 3);  // the count runs 1, 2, 3 and the failure that makes it 4 drops it
  EXPECT_TRUE(router_.logged_comms("link lost\",\"1\",\"2"));
}

TEST_F(Node, LastTransactionToAnOpenSessionEndsItWithATerminate) {
  neighbour(2, false);
  port_.session_open = true;
  auto open_client = [&] {
    auto* t = new ClientTran(&router_, timer_, 1, 2);
    t->ask_focus = false;
    Qel::SharedPtr<TrellanTran> held(t);
    return std::pair{router_.open_transaction(held), held};
  };
  auto first = open_client();
  auto second = open_client();
  router_.close_transaction(2, first.first);  // another one to 2 is left: nothing
  EXPECT_EQ(router_.get_transactions().size(), 1u);
  router_.close_transaction(2, second.first);  // the last: a terminate
  ASSERT_EQ(router_.get_transactions().size(), 1u);
  auto terminate = router_.get_transactions().begin()->second;
  EXPECT_EQ(terminate->format_text(), "Terminate\",\"2");
  EXPECT_TRUE(terminate->keeps_link());
  advance(100);  // it had the focus, sent its empty message and closed, starting none
  EXPECT_TRUE(router_.get_transactions().empty());
  bool empty_sent = false;
  for (const auto& m : decoded(port_)) empty_sent = empty_sent || (m->bytes_stored() == 0 && m->destination == 2);
  EXPECT_TRUE(empty_sent);
}

TEST_F(Node, EchoToANodeWithoutARouteIsUnreachableAndASmallOneIsBare) {
  EchoClient client;
  Qel::SharedPtr<TrellanTran> lost(new TranEcho(&router_, timer_, 1, 300, &client, 100, 0, 0, 0, nullptr));
  router_.open_transaction(lost);
  advance(200);
  EXPECT_EQ(client.outcomes, std::vector<uint32>{4});

  // Packet size 12 or less: the time stamp and the nullifier only.
  neighbour(2, false);  // a verified next hop: no hello first
  router_.add_static_route(40, &port_, 2);
  port_.hold = true;
  Qel::SharedPtr<TrellanTran> small(new TranEcho(&router_, timer_, 1, 40, &client, 12, 0, 0, 0, nullptr));
  router_.open_transaction(small);
  ASSERT_EQ(router_.get_unrouted_messages().size(), 1u);
  EXPECT_EQ(router_.get_unrouted_messages().front()->bytes_stored(), 12u);
  // Withdrawn when it ends: the port hears of it.
  small->release_focus();
  advance(50);
  EXPECT_TRUE(router_.get_unrouted_messages().empty());
  EXPECT_EQ(port_.withdrawn, 1);
}

TEST_F(Node, EnvelopeFromANeighbourDecodesWithTheCipherForEveryNode) {
  neighbour(2, false);
  router_.set_cipher(4095, Qel::SharedPtr<CipherBase>(new XorCipher(0x5A)));
  const Bytes inner{5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 'p', 'i', 'n', 'g'};  // an echo command
  const uint16 signature = Qel::calc_signature(inner.data(), uint32(inner.size()), 0xAAAA);
  // codes (inner protocol 0, cipher 5), content length 14, signature, cipher text.
  Bytes envelope{0x05, 0x00, 0x0E, uint8(signature >> 8), uint8(signature)};
  for (uint8 b : inner) envelope.push_back(b ^ 0x5A);
  deliver(from_neighbour(2, 1, 3, envelope));
  drain();
  ASSERT_FALSE(router_.ctrl_seen.empty());
  EXPECT_EQ(router_.ctrl_seen[0], (std::pair<uint8, bool>{5, true}));
  const Bytes answer = sent(port_, 133);
  ASSERT_EQ(answer.size(), 14u);
  EXPECT_EQ(Bytes(answer.begin() + 10, answer.end()), (Bytes{'p', 'i', 'n', 'g'}));
  // A changed signature is refused and logged, and draws no failure.
  envelope[4] ^= 1;
  port_.frames.clear();
  deliver(from_neighbour(2, 1, 3, envelope));
  drain();
  EXPECT_TRUE(router_.logged_comms("encrypted message decode failed\",\"invalid content signature\""));
  EXPECT_TRUE(sent(port_, 129).empty());
}

}  // namespace
