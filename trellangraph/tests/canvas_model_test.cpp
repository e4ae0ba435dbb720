// The canvas's model without a window, against the stand-in server over
// TCP on the headless main loop: the connect decision and its timers, the
// routers listed and one tracked into the graph, the broadcast reset (one at
// a time) and the server's address change, the server going and the retry
// 30 s later, a refused password. Timers run on a manual clock, sockets for
// real.
#include "trellangraph/canvas_model.h"

#include "qel/platform/mirex_standin.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using TrellanGraph::CanvasModel;

// What the canvas and its main window would show, recorded.
class SessionRecord : public TrellanGraph::CanvasModelView {
public:
  // Graph.
  void node_shape_added(const TrellanGraph::GraphNode&, bool) override { ++shapes; }
  void node_shape_changed(const TrellanGraph::GraphNode&) override {}
  void node_shape_removed(uint16) override { --shapes; }
  void link_shape_added(const TrellanGraph::GraphLink&) override { ++shapes; }
  void link_shape_changed(const TrellanGraph::GraphLink&) override {}
  void link_shape_removed(const TrellanGraph::GraphLink&) override { --shapes; }
  void add_log_message(const std::string& text) override { log.push_back(text); }
  void repaint() override { ++repaints; }
  // Connection.
  void show_connection_state(int32 value, const std::string& server) override {
    state = value;
    states.push_back(std::to_string(value) + " " + server);
  }
  void show_busy(bool on) override { busy = on; }
  bool ask_login(Qel::SharedPtr<Mirex::ClientBase>&) override {
    ++logins_asked;
    return false;
  }
  void show_error(const std::string& text, const std::string& caption) override {
    boxes.push_back(caption + ": " + text);
  }
  bool ask_new_address(uint16 current, int32& value) override {
    asked_address = current;
    value = new_address;
    return new_address != 0;
  }
  void close_tool() override { ++closed; }
  std::string selected_router() override { return routers.empty() ? std::string() : routers.front(); }
  // The first router listed is chosen and followed, as the router choice does.
  void router_added(const std::string& name) override {
    routers.push_back(name);
    if (routers.size() == 1 && model != nullptr) model->start_tracking();
  }
  void router_removed(const std::string& name) override { std::erase(routers, name); }
  void routers_cleared() override { routers.clear(); }
  void routers_listed() override { ++listed; }
  void log_cleared() override { log.clear(); }
  void graph_cleared() override { ++cleared; }
  void tracking_router(const std::string& name) override { title = "Trellan Graph - " + name; }
  void show_router_view(const std::string& name) override { viewed = name; }
  void tracking_started() override { ++started; }

  // The first line that starts with the prefix (empty when none does).
  std::string line_starting(const std::string& prefix) const {
    for (const auto& line : log)
      if (line.rfind(prefix, 0) == 0) return line;
    return {};
  }
  bool logged(const std::string& part) const {
    for (const auto& line : log)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  CanvasModel* model = nullptr;
  int shapes = 0, repaints = 0, state = -1, logins_asked = 0, closed = 0, listed = 0, cleared = 0, started = 0;
  bool busy = false;
  int32 new_address = 0;
  uint16 asked_address = 0;
  std::vector<std::string> log, states, boxes, routers;
  std::string title, viewed;
};

class CanvasModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("tg_model_" + std::to_string(::getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
    Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
  }
  void TearDown() override {
    view.model = nullptr;
    model.reset();
    loop.run_until([] { return false; }, 20);
    server.stop();
    Qel::Event::set_dispatcher(nullptr);
    std::filesystem::remove_all(folder);
  }

  void start_server(const std::string& world) {
    std::ofstream(folder / "world.json") << world;
    qel::mirex::StandInOptions options;
    options.port = 0;
    options.world_file = (folder / "world.json").string();
    options.log = [](const std::string&) {};
    std::string error;
    ASSERT_TRUE(server.start(options, &error)) << error;
  }

  void open_model(const std::string& server_text, const std::u16string& user, bool automatic) {
    logins = Qel::SharedPtr<Qel::LoginManager>(new Qel::LoginManager(StrAsc(folder.string().c_str()), true));
    logins->set_login(StrAsc(server_text.c_str()), StrUni(user.c_str()), StrUni(u""), false, automatic);
    config =
        Qel::SharedPtr<TrellanGraph::AppConfig>(new TrellanGraph::AppConfig((folder / "work").string() + "/", logins));
    model = std::make_unique<CanvasModel>(view, logins, config);
    view.model = model.get();
  }

  std::string here() const { return "127.0.0.1:" + std::to_string(server.port()); }
  bool run_until(const std::function<bool()>& pred) { return loop.run_until(pred, 8000); }

  std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(1000);
  qel::platform::HeadlessLoop loop{clock};
  qel::platform::ScopedMainLoop scope{loop};
  qel::mirex::StandInServer server;
  std::filesystem::path folder;
  Qel::SharedPtr<Qel::LoginManager> logins;
  Qel::SharedPtr<TrellanGraph::AppConfig> config;
  SessionRecord view;
  std::unique_ptr<CanvasModel> model;
};

const char* const open_world = R"({
  "serverName": "Stand", "version": "1.3.14.2", "security": false,
  "devices": [{"type": 36, "id": 1, "name": "Port"}, {"type": 45, "id": 2, "name": "Rtr", "parent": "Port"}],
  "trellanNetworks": {"Rtr": {"generate": {"nodes": 12, "seed": 3}}}
})";

TEST_F(CanvasModelTest, LogsOnTracksResetsAndRetriesWhenTheServerGoes) {
  start_server(open_world);
  open_model(here(), u"", true);
  model->start_timers();
  loop.advance(CanvasModel::connect_delay_ms - 1);
  EXPECT_EQ(view.state, -1);
  loop.advance(1);
  // Connecting: the label names the port (not 6789), the pointer is busy,
  // the router choice and the log are emptied; the socket opens 50 ms later.
  EXPECT_EQ(view.states, std::vector<std::string>{"0 " + here()});
  EXPECT_TRUE(view.busy);
  EXPECT_EQ(view.cleared, 1);
  EXPECT_TRUE(model->get_routers_enumerator());
  EXPECT_TRUE(view.routers.empty());
  loop.advance(CanvasModel::open_delay_ms);
  const TrellanGraph::GraphModel& graph = model->graph();
  ASSERT_TRUE(run_until([&] { return view.state == 1 && graph.nodes().size() == 13 && graph.links().size() == 24; }))
      << "state " << view.state << ", " << graph.nodes().size() << " nodes, " << graph.links().size() << " links, "
      << view.routers.size() << " routers, listed " << view.listed << ", started " << view.started << ", tracker "
      << (model->get_tracker() ? int(model->get_tracker()->get_tracker_state()) : -1) << ", track timer "
      << model->is_track_armed() << ", log " << (view.log.empty() ? "" : view.log.back());
  EXPECT_FALSE(view.busy);
  EXPECT_EQ(view.routers, std::vector<std::string>{"Port"});
  EXPECT_EQ(view.listed, 1);
  EXPECT_EQ(view.started, 1);
  EXPECT_TRUE(model->was_tracked());
  EXPECT_EQ(view.title, "Trellan Graph - Port");
  EXPECT_EQ(view.viewed, "Port");
  EXPECT_EQ(config->router_selection, "Port");
  EXPECT_EQ(view.shapes, 13 + 24);
  EXPECT_TRUE(view.logged("link added from "));
  EXPECT_EQ(model->access_level(), model->get_routers_enumerator()->get_access_level());
  EXPECT_TRUE(model->server_can_verify());  // 1.3.14.2

  // A broadcast reset, and a second one before the first has answered.
  view.log.clear();
  model->broadcast_reset();
  EXPECT_TRUE(model->is_reset_pending());
  model->broadcast_reset();
  EXPECT_EQ(view.log, std::vector<std::string>{"Failed to start broadcast reset: Transaction already pending"});
  ASSERT_TRUE(run_until([&] { return !model->is_reset_pending(); }));
  // The outcome's own line (the reset network's links are logged too).
  EXPECT_FALSE(view.line_starting("Broadcast reset ").empty());

  // The server's address: a setting of the router's device; a cancelled
  // question sends nothing.
  view.log.clear();
  model->change_server_address(2);
  EXPECT_EQ(view.asked_address, 2);
  loop.run_until([] { return false; }, 50);
  EXPECT_TRUE(view.line_starting("Change server address").empty());
  view.new_address = 7;
  model->change_server_address(2);
  ASSERT_TRUE(run_until([&] { return !view.line_starting("Change server address ").empty(); }));

  // The server goes: disconnected, and a new attempt 30 s later, without
  // the log-in dialog (tracked once).
  server.stop();
  ASSERT_TRUE(run_until([&] { return view.state == 2; }));
  EXPECT_TRUE(model->is_connect_armed());
  loop.advance(CanvasModel::retry_ms - 1);
  EXPECT_EQ(view.state, 2);
  loop.advance(1);
  EXPECT_EQ(view.state, 0);
  EXPECT_EQ(view.logins_asked, 0);
}

TEST_F(CanvasModelTest, WithoutAConnectionTheServerCommandsSayWhy) {
  open_model("127.0.0.1:1", u"", false);
  // Without automatic log-on the decision asks; refused, it stays disconnected.
  model->connect_or_ask();
  EXPECT_EQ(view.logins_asked, 1);
  EXPECT_EQ(view.states, (std::vector<std::string>{"2 127.0.0.1:1", "2 127.0.0.1:1"}));
  EXPECT_EQ(model->access_level(), 0u);
  EXPECT_FALSE(model->server_can_verify());

  model->broadcast_reset();
  EXPECT_FALSE(model->is_reset_pending());
  view.new_address = 9;
  model->change_server_address(2);
  EXPECT_EQ(view.log, (std::vector<std::string>{"Failed to start broadcast reset: not connected",
                                                "Failed to set server address: not connected"}));

  // An enumerator failure brings the dialog back after 50 ms; the two
  // failures of a server it cannot work with end the tool.
  model->on_failure(static_cast<Mirex::Orvane::TrellanRoutersEnumerator*>(nullptr), 1);
  loop.advance(CanvasModel::ask_again_ms - 1);
  EXPECT_EQ(view.logins_asked, 1);
  loop.advance(1);
  EXPECT_EQ(view.logins_asked, 2);
  model->on_failure(static_cast<Mirex::TnRouter::NetworkTracker*>(nullptr), 6);
  model->on_failure(static_cast<Mirex::Orvane::TrellanRoutersEnumerator*>(nullptr), 3);
  EXPECT_EQ(view.boxes,
            (std::vector<std::string>{
                "Version Conflict: Trellan Links Enumerate Transaction is not supported by the current server.",
                "Version Conflict: Trellan Routers Enumerate Transaction not supported by current server."}));
  EXPECT_EQ(view.closed, 2);
  // Any other tracker failure tries again in 30 s; an empty router choice
  // then only empties the graph.
  const int cleared = view.cleared;
  model->on_failure(static_cast<Mirex::TnRouter::NetworkTracker*>(nullptr), 5);
  EXPECT_TRUE(model->is_track_armed());
  loop.advance(CanvasModel::retry_ms);
  EXPECT_FALSE(model->is_track_armed());
  EXPECT_EQ(view.cleared, cleared + 1);
  EXPECT_FALSE(model->get_tracker());
}

// A log-on the server refuses is retried as any other enumerator failure:
// after 30 s under automatic log-on, with no box and the store untouched;
// without automatic log-on (and no tracking yet) the log-in dialog comes
// back after 50 ms.
TEST_F(CanvasModelTest, ARefusedLogOnRetriesOrAsksAgain) {
  start_server(R"({
  "serverName": "Stand", "version": "1.3.14.2", "security": true,
  "accounts": [{"name": "admin", "password": "pw", "level": 5000}],
  "devices": [{"type": 36, "id": 1, "name": "Port"}, {"type": 45, "id": 2, "name": "Rtr", "parent": "Port"}]
})");
  open_model(here(), u"admin", true);
  logins->set_login(StrAsc(here().c_str()), StrUni(u"admin"), StrUni(u"wrong"), true, true);
  model->connect_or_ask();
  loop.advance(CanvasModel::open_delay_ms);
  ASSERT_TRUE(run_until([&] { return view.state == 2; })) << "state " << view.state;
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_TRUE(logins->get_automatic());
  loop.advance(CanvasModel::retry_ms - 1);
  EXPECT_EQ(view.state, 2);
  loop.advance(1);
  EXPECT_EQ(view.state, 0);  // connecting again with the same words
  EXPECT_EQ(view.logins_asked, 0);
  loop.advance(CanvasModel::open_delay_ms);
  ASSERT_TRUE(run_until([&] { return view.state == 2; }));

  // Without automatic log-on the dialog comes back at once.
  model->disarm_connect_timers();
  logins->automatic = false;
  model->connect(Qel::SharedPtr<Mirex::ClientBase>());
  loop.advance(CanvasModel::open_delay_ms);
  ASSERT_TRUE(run_until([&] { return view.state == 2; }));
  loop.advance(CanvasModel::ask_again_ms);
  EXPECT_EQ(view.logins_asked, 1);
  EXPECT_TRUE(view.boxes.empty());

  // The right password logs on, asked for as the main window asks: a
  // posted ConnectEvent without a client.
  logins->set_login(StrAsc(here().c_str()), StrUni(u"admin"), StrUni(u"pw"), false, true);
  (new TrellanGraph::ConnectEvent(model.get(), Qel::SharedPtr<Mirex::ClientBase>()))->post(true);
  ASSERT_TRUE(run_until([&] { return view.state == 0; }));
  loop.advance(CanvasModel::open_delay_ms);
  ASSERT_TRUE(run_until([&] { return view.state == 1; }));
  EXPECT_EQ(model->access_level(), 5000u);
}

}  // namespace
