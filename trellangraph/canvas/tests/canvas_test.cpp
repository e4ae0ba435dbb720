// The graph canvas in a test frame against the stand-in server over TCP:
// log on, routers listed, one tracked, its generated network drawn, laid
// out by dot and listed; a link change redrawn; the server stopped and the
// retry 30 s later. Timers run on a manual clock, sockets for real.
#include "trellangraph/component_list.h"
#include "trellangraph/my_canvas.h"
#include "trellangraph/my_node.h"

#include "qel/platform/mirex_standin.h"
#include "qel/platform/mirex_standin_trellan.h"
#include "qel/settings_panels/wx/status_bar.h"
#include "wx_support.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using paneltest::pump;

namespace {

// The main window's part the canvas calls.
class CanvasTestFrame : public wxFrame, public GraphFrame {
public:
  CanvasTestFrame() : wxFrame(nullptr, wxID_ANY, "Trellan Graph", wxPoint(0, 0), wxSize(900, 600)) {
    bar = new MyStatusBar(this, wxID_ANY, nullptr);
    SetStatusBar(bar);
  }
  wxString get_selected_router() override { return routers.empty() ? wxString() : routers.front(); }
  void add_router(const wxString& name) override {
    routers.push_back(name);
    choose();
  }
  void remove_router(const wxString& name) override { std::erase(routers, name); }
  void clear_routers() override {
    routers.clear();
    chosen.clear();
  }
  void on_routers_listed() override {
    ++listed;
    choose();
  }
  // Chooses the first router, as the router choice does, and has it tracked.
  void choose() {
    if (!routers.empty() && chosen != routers.front() && canvas != nullptr) {
      chosen = routers.front();
      canvas->start_tracking();
    }
  }
  std::string add_log_message_at(const Qel::LgrDate&, const wxString& text) override {
    log.push_back(text.utf8_string());
    return "12:00:00.000";
  }
  void clear_log() override { log.clear(); }
  MyStatusBar* get_status_bar() override { return bar; }
  ComponentList* get_node_list() override { return list; }
  void set_graph_title(const wxString& text) override { title = text; }
  void show_zoom(double scale) override { zoom = scale; }
  void close_frame() override { ++closed; }

  bool logged(const std::string& part) const {
    for (const auto& line : log)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  MyStatusBar* bar = nullptr;
  ComponentList* list = nullptr;
  MyCanvas* canvas = nullptr;
  wxString chosen;
  std::vector<wxString> routers;
  std::vector<std::string> log;
  wxString title;
  double zoom = 0;
  int listed = 0;
  int closed = 0;
};

// Message boxes and the log-in dialog are recorded instead of shown.
class RecordingCanvas : public MyCanvas {
public:
  using MyCanvas::MyCanvas;
  bool run_login_dialog(Qel::SharedPtr<Mirex::ClientBase>&) override {
    ++logins_asked;
    return false;
  }
  void show_error_box(const wxString& text, const wxString& caption) override {
    boxes.push_back(caption.utf8_string() + ": " + text.utf8_string());
  }
  void build_node_menu(wxMenu*, MyNode*) override { ++menus_built; }
  int logins_asked = 0;
  int menus_built = 0;
  std::vector<std::string> boxes;
};

TrellanGraph::TrackerNode tracker_node(uint16 address, bool server = false, const char* station = nullptr,
                                       uint32 type = 44) {
  TrellanGraph::TrackerNode n;
  n.address = address;
  n.is_router = server;
  n.is_this_router = server;
  if (station != nullptr) {
    n.device = Qel::SharedPtr<Mirex::Orvane::DeviceMapperHelpers::Device>(
        new Mirex::Orvane::DeviceMapperHelpers::Device(100 + address, type));
    n.device->set_name(StrUni(station));
  }
  return n;
}

const char* const canvas_world = R"({
  "serverName": "Stand", "version": "1.3.14.2", "security": false,
  "devices": [{"type": 36, "id": 1, "name": "Port"}, {"type": 45, "id": 2, "name": "Rtr", "parent": "Port"}],
  "trellanNetworks": {"Rtr": {"generate": {"nodes": 12, "seed": 3}}}
})";

class CanvasTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("tg_canvas_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "world.json") << canvas_world;
    Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
    Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
  }
  void TearDown() override {
    if (frame != nullptr) frame->Destroy();
    pump(20);
    server.stop();
    Qel::Event::set_dispatcher(nullptr);
    std::filesystem::remove_all(folder);
  }

  void start_server() {
    qel::mirex::StandInOptions options;
    options.port = 0;
    options.world_file = (folder / "world.json").string();
    options.log = [](const std::string&) {};
    std::string error;
    ASSERT_TRUE(server.start(options, &error)) << error;
  }

  void open_canvas(const std::string& server_text, bool automatic) {
    logins = Qel::SharedPtr<Qel::LoginManager>(new Qel::LoginManager(StrAsc(folder.string().c_str()), true));
    logins->set_login(StrAsc(server_text.c_str()), StrUni(u""), StrUni(u""), false, automatic);
    config = Qel::SharedPtr<TrellanGraph::AppConfig>(new TrellanGraph::AppConfig((folder / "work").string() + "/", logins));
    frame = new CanvasTestFrame;
    canvas = new RecordingCanvas(frame, logins, frame, config);
    frame->canvas = canvas;
    frame->list = new ComponentList(canvas, frame);
    frame->list->SetMinSize(wxSize(220, 400));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(frame->list, 0, wxEXPAND);
    sizer->Add(canvas, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    pump(50);
  }

  std::string here() const { return "127.0.0.1:" + std::to_string(server.port()); }
  int32_t state() const { return frame->bar->get_connection_state(); }
  bool run_until(const std::function<bool()>& pred) { return loop.run_until(pred, 8000); }
  // The stand-in's generated network, tracked whole (13 nodes, 24 links)
  // through the first connection.
  bool track_the_generated_network() {
    start_server();
    open_canvas(here(), true);
    canvas->start_timers();
    loop.advance(MyCanvas::connect_delay_ms);
    loop.advance(MyCanvas::open_delay_ms);
    const auto& model = canvas->get_model();
    return run_until([&] { return model.nodes().size() == 13 && model.links().size() == 24; });
  }

  std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(1000);
  qel::platform::HeadlessLoop loop{clock};
  qel::platform::ScopedMainLoop scope{loop};
  qel::mirex::StandInServer server;
  std::filesystem::path folder;
  Qel::SharedPtr<Qel::LoginManager> logins;
  Qel::SharedPtr<TrellanGraph::AppConfig> config;
  CanvasTestFrame* frame = nullptr;
  RecordingCanvas* canvas = nullptr;
};

TEST_F(CanvasTest, TracksTheGeneratedNetworkOverTcpAndRetriesWhenTheServerGoes) {
  start_server();
  open_canvas(here(), true);
  canvas->start_timers();
  loop.advance(MyCanvas::connect_delay_ms);
  EXPECT_EQ(state(), 0);  // connecting
  EXPECT_EQ(canvas->server_label(), wxString::Format("127.0.0.1:%u", unsigned(server.port())));
  EXPECT_EQ(frame->bar->get_text(), u"Connecting: " + make_StrUni(canvas->server_label()).to_u16string());
  loop.advance(MyCanvas::open_delay_ms);
  const auto& model = canvas->get_model();
  ASSERT_TRUE(run_until([&] { return state() == 1 && model.nodes().size() == 13 && model.links().size() == 24; }))
      << "state " << state() << ", " << model.nodes().size() << " nodes, " << model.links().size() << " links, tracker "
      << (canvas->get_tracker() ? int(canvas->get_tracker()->get_tracker_state()) : -1) << ", track timer "
      << canvas->is_track_armed() << ", routers " << frame->routers.size() << " title " << frame->title << " listed " << frame->listed;
  EXPECT_EQ(frame->routers, std::vector<wxString>{"Port"});
  EXPECT_EQ(frame->listed, 1);
  EXPECT_EQ(frame->title, "Trellan Graph - Port");

  // The server's own node is green; stations with odd names keep them.
  MyNode* own = canvas->find_node(2);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->get_fill_colour(), *wxGREEN);
  EXPECT_EQ(own->get_label(), " [2]  ");
  bool quoted = false, tagged = false, slashed = false, accented = false;
  for (const auto& node : model.nodes()) {
    quoted = quoted || node.label.find("Stn \"Quoted\"") != std::string::npos;
    tagged = tagged || node.label.find("Stn <Tag>") != std::string::npos;
    slashed = slashed || node.label.find("Stn Back\\Slash") != std::string::npos;
    accented = accented || node.label.find("\xC3\x9Cml\xC3\xA4ut") != std::string::npos;
  }
  std::string labels;
  for (const auto& node : model.nodes()) labels += node.label + "|";
  EXPECT_TRUE(quoted && tagged && slashed && accented) << labels;

  // Laid out by dot 500 ms after the last change.
  loop.advance(500);
  ASSERT_TRUE(run_until([&] { return !canvas->is_layout_running(); }));
  EXPECT_GT(canvas->get_graph_height(), 0) << (frame->log.empty() ? "" : frame->log.back());
  int placed = 0;
  for (const auto& shape : canvas->get_shapes())
    if (!shape->is_line() && (shape->get_x() != 0 || shape->get_y() != 0)) ++placed;
  EXPECT_EQ(placed, 13);
  ASSERT_EQ(frame->list->GetItemCount(), 13);
  // The server's node is the router device; a station of a type without a
  // picture and a node without a station show the empty one.
  EXPECT_EQ(frame->list->get_rows().front().picture, 45);
  EXPECT_EQ(std::count_if(frame->list->get_rows().begin(), frame->list->get_rows().end(),
                          [](const TrellanGraph::NodeListRow& row) { return row.picture == 0; }),
            2);
  canvas->zoom_to_fit();
  canvas->centre_on_graph();
  paneltest::save_screenshot(frame, "graph_canvas_tracking");

  // A scripted change of a link's response time is redrawn.
  const TrellanGraph::GraphLink first = model.links().front();
  qel::mirex::StandInTrellanLink change;
  change.address1 = first.start;
  change.address2 = first.end;
  change.response_ms = 777;
  ASSERT_TRUE(qel::mirex::change_trellan_link(server, "Port", 3, change));
  ASSERT_TRUE(run_until([&] { return canvas->find_link(first.start, first.end)->response_time == 777; }));
  EXPECT_EQ(canvas->find_link(first.start, first.end)->get_label(), "777");
  EXPECT_TRUE(frame->logged("link changed from "));

  // The server goes: disconnected, and a new attempt 30 s later.
  server.stop();
  ASSERT_TRUE(run_until([&] { return state() == 2; }));
  EXPECT_TRUE(canvas->is_connect_armed());
  loop.advance(MyCanvas::retry_ms - 1);
  EXPECT_EQ(state(), 2);
  loop.advance(1);
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(canvas->logins_asked, 0);
}

// A generated world of 12 Trellan routers and some 250 devices: every
// router is listed, and each one tracked shows every node and link of its
// network, its own node green, each node once and marked a router as its
// record says, in z order at once.
TEST_F(CanvasTest, EveryRouterAndNodeOfAGeneratedWorldIsDrawn) {
  constexpr int routers = 12, nodes_per_router = 22;
  std::string devices, networks;
  for (int r = 0; r < routers; ++r) {
    const std::string port = "Port" + std::to_string(r), router = "Rtr" + std::to_string(r);
    devices += std::string(r == 0 ? "" : ", ") + "{\"type\": 36, \"id\": " + std::to_string(2 * r + 1) +
               ", \"name\": \"" + port + "\"}, {\"type\": 45, \"id\": " + std::to_string(2 * r + 2) + ", \"name\": \"" +
               router + "\", \"parent\": \"" + port + "\"}";
    networks += std::string(r == 0 ? "" : ", ") + "\"" + router +
                "\": {\"generate\": {\"nodes\": " + std::to_string(nodes_per_router) +
                ", \"seed\": " + std::to_string(r + 1) + "}}";
  }
  std::ofstream(folder / "world.json") << "{\"serverName\": \"Stand\", \"security\": false, \"devices\": [" + devices +
                                              "], \"trellanNetworks\": {" + networks + "}}";
  start_server();
  open_canvas(here(), true);
  canvas->start_timers();
  loop.advance(MyCanvas::connect_delay_ms);
  loop.advance(MyCanvas::open_delay_ms);
  ASSERT_TRUE(run_until([&] { return state() == 1 && frame->routers.size() == std::size_t(routers); }))
      << frame->routers.size() << " routers listed";
  const auto& model = canvas->get_model();
  for (int r = 0; r < routers; ++r) {
    // The router choice's entry r is chosen and tracked.
    std::rotate(frame->routers.begin(), frame->routers.begin() + (r == 0 ? 0 : 1), frame->routers.end());
    const wxString name = frame->routers.front();
    frame->chosen = name;
    canvas->start_tracking();
    ASSERT_TRUE(run_until([&] {
      return model.nodes().size() == std::size_t(nodes_per_router + 1) &&
             model.links().size() == std::size_t(2 * nodes_per_router);
    })) << name
        << ": " << model.nodes().size() << " nodes, " << model.links().size() << " links";
    std::size_t node_shapes = 0, link_shapes = 0;
    for (const auto& shape : canvas->get_shapes()) (shape->is_line() ? link_shapes : node_shapes) += 1;
    EXPECT_EQ(node_shapes, model.nodes().size()) << name;
    EXPECT_EQ(link_shapes, model.links().size()) << name;
    EXPECT_FALSE(canvas->is_sort_pending()) << name;
    int z = std::numeric_limits<int>::min();
    for (const auto& shape : canvas->get_shapes()) {
      EXPECT_GE(shape->get_z(), z) << name;
      z = shape->get_z();
    }
    int own = 0;
    for (const auto& node : model.nodes()) {
      MyNode* drawn = canvas->find_node(node.record.address);
      ASSERT_NE(drawn, nullptr) << name << " node " << node.record.address;
      EXPECT_EQ(drawn->is_router(), node.record.is_router) << name << " node " << node.record.address;
      if (drawn->is_tracked_router()) {
        ++own;
        EXPECT_EQ(drawn->get_fill_colour(), *wxGREEN) << name;
      }
    }
    EXPECT_EQ(own, 1) << name;
    for (const auto& link : model.links()) EXPECT_NE(canvas->find_link(link.start, link.end), nullptr) << name;
  }
}

// dot stands in as a script: by default one that waits 2 s before the real
// one runs; the test's own text otherwise.
class SlowDot {
public:
  explicit SlowDot(const std::filesystem::path& folder, const std::string& body = "") {
    const char* path = std::getenv("PATH");
    old_path = path != nullptr ? path : "/usr/bin:/bin";
    std::filesystem::create_directories(folder / "slowbin");
    const std::filesystem::path script = folder / "slowbin" / "dot";
    std::ofstream(script) << "#!/bin/sh\n"
                          << (body.empty() ? "sleep 2\nPATH='" + old_path + "' exec dot \"$@\"\n" : body);
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ::setenv("PATH", ((folder / "slowbin").string() + ":" + old_path).c_str(), 1);
  }
  ~SlowDot() { ::setenv("PATH", old_path.c_str(), 1); }
  SlowDot(const SlowDot&) = delete;
  SlowDot& operator=(const SlowDot&) = delete;

private:
  std::string old_path;
};

// A layout that fails (dot ends with an error, or writes nothing) moves no
// node and says nothing: the log gets no line from it.
TEST_F(CanvasTest, AFailedLayoutIsNotLogged) {
  SlowDot failing(folder, "exit 1\n");
  ASSERT_TRUE(track_the_generated_network());
  const std::vector<std::string> before = frame->log;
  loop.advance(500);
  ASSERT_TRUE(canvas->is_layout_running());
  ASSERT_TRUE(loop.run_until([&] { return !canvas->is_layout_running(); }, 10000));
  pump(20);
  EXPECT_EQ(frame->log, before);
  EXPECT_EQ(canvas->get_graph_height(), 0);
}

TEST_F(CanvasTest, TheWindowAnswersWhileASlowLayoutRuns) {
  SlowDot slow(folder);
  ASSERT_TRUE(track_the_generated_network());
  loop.advance(500);
  ASSERT_TRUE(canvas->is_layout_running());
  // While dot runs the window handles its events.
  bool answered = false;
  canvas->CallAfter([&] { answered = true; });
  for (int i = 0; i < 50 && !answered; ++i) pump(10);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(canvas->is_layout_running());
  EXPECT_EQ(canvas->get_graph_height(), 0);
  // Requests meanwhile give one more run after this one.
  canvas->request_layout();
  loop.advance(500);
  canvas->request_layout();
  loop.advance(500);
  ASSERT_TRUE(loop.run_until([&] { return canvas->get_graph_height() > 0; }, 10000));
  EXPECT_TRUE(canvas->is_layout_running());  // the run the requests asked for
  ASSERT_TRUE(loop.run_until([&] { return !canvas->is_layout_running(); }, 10000));
  int placed = 0;
  for (const auto& shape : canvas->get_shapes())
    if (!shape->is_line() && (shape->get_x() != 0 || shape->get_y() != 0)) ++placed;
  EXPECT_EQ(placed, 13);

  // A canvas destroyed while dot runs drops the result.
  canvas->request_layout();
  loop.advance(500);
  ASSERT_TRUE(canvas->is_layout_running());
  frame->Destroy();
  frame = nullptr;
  pump(20);
  loop.run_until([] { return false; }, 300);
}

TEST_F(CanvasTest, ServersItCannotWorkWithAndTheLoginDialogAgain) {
  open_canvas("127.0.0.1:1", false);
  // Without automatic log-on the decision asks for a login.
  canvas->connect_or_ask();
  EXPECT_EQ(canvas->logins_asked, 1);
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(frame->bar->get_text(), u"Disconnected: 127.0.0.1:1");

  // An enumerator failure brings the dialog back after 50 ms.
  canvas->get_session().on_failure(static_cast<Mirex::Orvane::TrellanRoutersEnumerator*>(nullptr), 1);
  loop.advance(MyCanvas::ask_again_ms);
  EXPECT_EQ(canvas->logins_asked, 2);

  struct Case {
    bool tracker;
    uint32 reason;
    const char* box;
  } cases[] = {
      {true, 6, "Version Conflict: Trellan Links Enumerate Transaction is not supported by the current server."},
      {false, 3, "Version Conflict: Trellan Routers Enumerate Transaction not supported by current server."},
  };
  for (const Case& c : cases) {
    canvas->boxes.clear();
    frame->closed = 0;
    if (c.tracker)
      canvas->get_session().on_failure(static_cast<Mirex::TnRouter::NetworkTracker*>(nullptr), c.reason);
    else
      canvas->get_session().on_failure(static_cast<Mirex::Orvane::TrellanRoutersEnumerator*>(nullptr), c.reason);
    EXPECT_EQ(canvas->boxes, std::vector<std::string>{c.box});
    EXPECT_EQ(frame->closed, 1);
  }
  // Any other tracker failure tries again in 30 s.
  canvas->get_session().on_failure(static_cast<Mirex::TnRouter::NetworkTracker*>(nullptr), 5);
  EXPECT_TRUE(canvas->is_track_armed());

  // A connection that fails to start is tried again in 30 s, not at once
  // (which recursed without end under automatic log-on).
  canvas->disarm_connect_timers();
  const int asked = canvas->logins_asked;
  canvas->connect(Qel::SharedPtr<Mirex::ClientBase>(new Mirex::Orvane::TrellanRoutersEnumerator));
  EXPECT_EQ(state(), 2);
  EXPECT_TRUE(canvas->is_connect_armed());
  EXPECT_EQ(canvas->logins_asked, asked);
  loop.advance(MyCanvas::retry_ms);
  EXPECT_EQ(canvas->logins_asked, asked + 1);
}

// A log-on the server refuses, under automatic log-on, is one more failure
// of the routers enumerator: disconnected, no box, the store as it was, and
// the same login tried again 30 s later.
TEST_F(CanvasTest, ARefusedLogOnIsRetriedLater) {
  std::ofstream(folder / "world.json") << R"({
  "serverName": "Stand", "version": "1.3.14.2", "security": true,
  "accounts": [{"name": "admin", "password": "pw", "level": 5000}],
  "devices": [{"type": 36, "id": 1, "name": "Port"}, {"type": 45, "id": 2, "name": "Rtr", "parent": "Port"}]
})";
  start_server();
  open_canvas(here(), true);
  logins->set_login(StrAsc(here().c_str()), StrUni(u"admin"), StrUni(u"wrong"), true, true);
  canvas->connect_or_ask();
  loop.advance(MyCanvas::open_delay_ms);
  ASSERT_TRUE(run_until([&] { return state() == 2; })) << "state " << state();
  EXPECT_TRUE(canvas->boxes.empty());
  EXPECT_TRUE(logins->get_automatic());
  EXPECT_TRUE(canvas->is_connect_armed());
  const int asked = canvas->logins_asked;
  loop.advance(MyCanvas::retry_ms);
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(canvas->logins_asked, asked);
}

// Nodes fed as the tracker reports them: descriptions, locks kept in the
// configuration across a node's removal, the node list's rows, highlight
// and selection.
TEST_F(CanvasTest, NodeLocksDescriptionsAndTheNodeList) {
  open_canvas("127.0.0.1:1", false);
  config->router_selection = "Port";
  Mirex::TnRouter::NetworkTracker* none = nullptr;
  const auto own = tracker_node(2, true, "Rtr", 45);
  const auto north = tracker_node(20, false, "North");
  const auto bare = tracker_node(21);
  canvas->get_session().on_node_added(none, own);
  canvas->get_session().on_link_added(none, own, north, 40, false);
  canvas->get_session().on_link_added(none, north, bare, 55, true);
  MyNode* node = canvas->find_node(20);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->get_description(), " [20] North ");
  EXPECT_EQ(canvas->find_node(21)->get_description(), " [21] ");
  EXPECT_TRUE(canvas->find_link(21, 20)->is_static);
  EXPECT_FALSE(node->can_be_removed());  // links end at it

  // A position already held writes nothing; a new one is stored.
  config->changed = false;
  node->set_position(0, 0, false);
  EXPECT_FALSE(config->changed);
  node->set_position(50, 60, false);
  node->set_locked(true, true);
  EXPECT_EQ(node->get_border_width(), 3);
  bool locked = false;
  double x = 0, y = 0;
  config->get_node_value(locked, 20, MyNode::key_locked);
  config->get_node_value(x, 20, MyNode::key_x);
  config->get_node_value(y, 20, MyNode::key_y);
  EXPECT_TRUE(locked);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);

  // The node goes with its links and comes back locked where it was.
  canvas->get_session().on_link_deleted(none, bare, north);
  canvas->get_session().on_link_deleted(none, north, own);
  EXPECT_EQ(canvas->find_node(20), nullptr);
  EXPECT_EQ(canvas->find_node(21), nullptr);
  canvas->get_session().on_link_added(none, own, north, 40, false);
  node = canvas->find_node(20);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->is_locked());
  EXPECT_EQ(node->get_border_width(), 3);
  EXPECT_EQ(node->get_x(), 50);
  EXPECT_EQ(node->get_y(), 60);
  // Unlocking stores the flag and keeps the position.
  node->set_locked(false, true);
  config->get_node_value(locked, 20, MyNode::key_locked);
  config->get_node_value(x, 20, MyNode::key_x);
  EXPECT_FALSE(locked);
  EXPECT_EQ(x, 50);

  // The node list: canvas order, labels, pictures; highlight and selection.
  canvas->get_session().on_link_added(none, north, tracker_node(22, false, "Odd", 71), 10, false);
  ComponentList* list = frame->list;
  list->refresh(canvas);
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(list->GetItemText(1), " [20] North ");
  EXPECT_EQ(list->get_rows()[0].picture, 45);
  EXPECT_EQ(list->get_rows()[1].picture, 44);
  EXPECT_EQ(list->get_rows()[2].picture, 0);  // a type without a picture
  list->set_highlight(canvas->find_node(2));
  EXPECT_EQ(list->GetItemState(0, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
  wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, list->GetId());
  selected.m_itemIndex = 1;
  list->on_item_selected(selected);
  EXPECT_EQ(canvas->get_model().route_end, 20);
  EXPECT_EQ(canvas->find_node(20)->get_fill_colour(), *wxCYAN);
  paneltest::save_screenshot(list, "node_list");

  // A right click on a row whose node has gone shows no menu.
  wxListEvent right(wxEVT_LIST_ITEM_RIGHT_CLICK, list->GetId());
  right.m_itemIndex = 2;
  list->on_item_right_click(right);
  EXPECT_EQ(canvas->menus_built, 1);
  canvas->get_session().on_link_deleted(none, north, tracker_node(22));
  list->on_item_right_click(right);
  EXPECT_EQ(canvas->menus_built, 1);

  // A link whose two ends are one node names that node from either end.
  MyLink loop_link(canvas, canvas->find_node_shared(20), canvas->find_node_shared(20), 20, 20, 1, false);
  EXPECT_EQ(loop_link.other_end(20), 20);
  EXPECT_EQ(loop_link.other_end(2), 0);
}

}  // namespace
