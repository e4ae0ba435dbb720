// Figures of the Trellan router, each beside an anchor run in the same
// process:
//   RebuildRoutes      every route of a network of 250 routers, 1,000 links
//                      and 500 leaf nodes, against BoostDijkstraAll, Boost
//                      Graph's shortest paths from the same destinations;
//   ChainThroughput    messages through a chain of three routers on in-memory
//                      ports, against FrameOnly, the same messages only
//                      encoded and decoded as link frames three times;
//   DrainQueue         10,000 messages queued for one neighbour taken out
//                      with get_next_message, against ListDrain, the same
//                      shared messages popped from a plain list.
#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include "../tests/manual_loop.h"
#include "../tests/test_doubles.h"

#include <list>
#include <random>

namespace {

using namespace TrellanTest;

constexpr uint16 router_count = 250;
constexpr uint16 leaf_count = 500;
constexpr uint32 link_count = 1000;

struct Net {
  std::vector<std::pair<uint16, uint16>> links;  // router links, then leaf links
};

// A chain 1-2-...-250 keeps every router reachable; the other router links
// are random; every leaf hangs off a random router.
Net make_net() {
  Net net;
  std::mt19937 random(42);
  for (uint16 a = 1; a < router_count; ++a) net.links.emplace_back(a, a + 1);
  std::uniform_int_distribution<int> any_router(1, router_count);
  while (net.links.size() < link_count - leaf_count) {
    const uint16 a = uint16(any_router(random)), b = uint16(any_router(random));
    if (a != b && a != 1 && b != 1) net.links.emplace_back(a, b);
  }
  for (uint16 leaf = 0; leaf < leaf_count; ++leaf)
    net.links.emplace_back(uint16(router_count + 1 + leaf), uint16(any_router(random)));
  return net;
}

void RebuildRoutes(benchmark::State& state) {
  ManualLoop& env = ManualLoop::instance();
  Router router(env.timer);
  MemoryPort port(router, "p");
  router.set_this_node_address(1);
  router.on_neighbour_hello(&port, 2, true, 1, 60);
  router.on_neighbour_hello(&port, 2, true, 1, 60);
  const Net net = make_net();
  for (uint16 r = 2; r <= router_count; ++r) router.update_router(r, 1);
  for (const auto& [a, b] : net.links) router.update_link(a, b, uint8(a % 3), 1, false);
  for (auto _ : state) {
    router.rebuild_routes();
    benchmark::DoNotOptimize(router.get_routes().size());
  }
  state.counters["routes"] = double(router.get_routes().size());
  state.counters["links"] = double(router.get_links().size());
  router.shut_down();
}

void BoostDijkstraAll(benchmark::State& state) {
  using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                                      boost::property<boost::edge_weight_t, uint32>>;
  const Net net = make_net();
  Graph graph(router_count + leaf_count + 1);
  for (const auto& [a, b] : net.links)
    boost::add_edge(a, b, Qel::Trellan::Router::link_resistance(uint8(a % 3)), graph);
  std::vector<uint32> distance(boost::num_vertices(graph));
  std::vector<size_t> previous(boost::num_vertices(graph));
  for (auto _ : state) {
    // One search from every destination, as the router runs them.
    for (size_t destination = 2; destination < boost::num_vertices(graph); ++destination) {
      boost::dijkstra_shortest_paths(graph, destination,
                                     boost::distance_map(distance.data()).predecessor_map(previous.data()));
      benchmark::DoNotOptimize(previous[1]);
    }
  }
}

// Three routers in a row; messages from 1 to 3.
struct Chain {
  Chain()
      : env(ManualLoop::instance()),
        a(env.timer),
        b(env.timer),
        c(env.timer),
        ab(a, "ab"),
        ba(b, "ba"),
        bc(b, "bc"),
        cb(c, "cb") {
    a.set_this_node_address(1);
    b.set_this_node_address(2);
    c.set_this_node_address(3);
    MemoryPort::connect(ab, ba);
    MemoryPort::connect(bc, cb);
    for (MemoryPort* p : {&ab, &ba, &bc, &cb}) p->announce();
    env.advance(10000);
  }
  ~Chain() {
    for (Router* r : {&a, &b, &c}) r->shut_down();
  }
  ManualLoop& env;
  Router a, b, c;
  MemoryPort ab, ba, bc, cb;
};

constexpr int batch = 1000;

void ChainThroughput(benchmark::State& state) {
  Chain chain;
  if (!chain.a.find_route(3)) {
    state.SkipWithError("no route");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) {
      Qel::SharedPtr<Message> m(new Blp5Message(20));  // taken by the node without a transaction
      m->write_bytes("0123456789abcdef0123456789abcdef", 32);
      m->destination = 3;
      chain.a.send_message(m);
    }
    chain.env.loop.run_until_idle();
    for (MemoryPort* p : {&chain.ab, &chain.ba, &chain.bc, &chain.cb}) p->frames.clear();
  }
  state.SetItemsProcessed(state.iterations() * batch);
}

void FrameOnly(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) {
      Qel::SharedPtr<Message> m(new Blp5Message(20));
      m->write_bytes("0123456789abcdef0123456789abcdef", 32);
      m->destination = 3;
      for (int hop = 0; hop < 3; ++hop) {
        const Bytes frame = encode_frame(*m);
        m = decode_frame(frame.data(), uint32(frame.size()));
      }
      benchmark::DoNotOptimize(m->bytes_stored());
    }
  }
  state.SetItemsProcessed(state.iterations() * batch);
}

constexpr int queued = 10000;

void DrainQueue(benchmark::State& state) {
  ManualLoop& env = ManualLoop::instance();
  Router router(env.timer);
  MemoryPort port(router, "p");
  port.hold = true;
  router.set_this_node_address(1);
  router.add_static_route(9, &port, 9);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < queued; ++i) {
      Qel::SharedPtr<Message> m(new Blp5Message(1));
      m->destination = 9;
      router.send_message(m);
    }
    state.ResumeTiming();
    Qel::SharedPtr<Message> out;
    int taken = 0;
    while (router.get_next_message(&port, 9, out)) ++taken;
    benchmark::DoNotOptimize(taken);
  }
  env.loop.run_until_idle();
  router.shut_down();
}

void ListDrain(benchmark::State& state) {
  std::list<Qel::SharedPtr<Message>> list;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < queued; ++i) list.emplace_back(new Blp5Message(1));
    state.ResumeTiming();
    int taken = 0;
    while (!list.empty()) {
      Qel::SharedPtr<Message> out = list.front();
      list.pop_front();
      ++taken;
    }
    benchmark::DoNotOptimize(taken);
  }
}

BENCHMARK(RebuildRoutes)->Unit(benchmark::kMillisecond);
BENCHMARK(BoostDijkstraAll)->Unit(benchmark::kMillisecond);
BENCHMARK(ChainThroughput)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(DrainQueue)->Unit(benchmark::kMillisecond);
BENCHMARK(ListDrain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
