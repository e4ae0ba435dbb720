// Speed of the settings panel with 300 settings and 1000 editors, each
// figure beside its anchor in the same run (run under Xvfb):
// - a keystroke's revalidation (every validation rule, then every editor's
//   enable expression and the help pane) beside the model's validation
//   alone;
// - the first build of the 1000 editors (manager started over a session
//   that answers at once, pages made, the shown tab's controls made) and
//   the first showing of another tab, beside making 1000 bare text fields
//   with labels on one scrolled page.
#include "qel/settings_panels/wx/settings_editor.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace {

using namespace PanelSettingsEditor2;
using Qel::Devorra::Message;
using Qel::Devorra::MessageHandle;

constexpr int setting_count = 300;
int components_of(int id) { return id <= 200 ? 4 : 2; }  // 800 + 200 editors

std::string bench_dd() {
  std::string dd = R"(<device-description model-no="BENCH" device-type="91"><setting-catalog major-version="1">)";
  for (int id = 1; id <= setting_count; ++id) {
    dd += "<setting id=\"" + std::to_string(id) + "\" name=\"S" + std::to_string(id) +
          "\" tab-name=\"T" + std::to_string(id % 6) + "\"><enable-expr>CompValue(1, 0) &lt; 200</enable-expr>";
    for (int c = 0; c < components_of(id); ++c)
      dd += "<uint1 name=\"C" + std::to_string(c) +
            "\"><validate><rule><predicate>value &gt; 250</predicate><message>high</message></rule></validate></uint1>";
    dd += "</setting>";
  }
  return dd + "</setting-catalog></device-description>";
}

MessageHandle all_settings_reply() {
  MessageHandle reply(new Message);
  reply->set_message_type(Message::type_get_settings_ack);
  reply->write_byte(1);
  reply->write_uint2(91);
  reply->write_byte(1);
  reply->write_byte(0);
  reply->write_byte(0);
  for (int id = 1; id <= setting_count; ++id) {
    reply->write_uint2(uint16_t(id));
    reply->write_uint2(uint16_t(components_of(id)));
    for (int c = 0; c < components_of(id); ++c) reply->write_byte(5);
  }
  return reply;
}

class InstantSession : public Qel::Devorra::SessionBase {
public:
  void send(Qel::Devorra::TransactionClient* client, MessageHandle command, uint32_t, uint32_t, bool) override {
    MessageHandle reply = all_settings_reply();
    reply->set_read_position(3);
    client->on_message(command, reply);
  }
};

struct Fixture {
  Fixture() : text(bench_dd()) {
    library = Qel::Devorra::LibraryHandle(new Qel::Devorra::LibraryManager(text.data(), uint32_t(text.size()), ""));
  }
  // A started panel in a new frame.
  SettingsEditor* build(wxFrame*& frame, ManagerHandle& manager) {
    frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 900));
    manager = ManagerHandle(new SessionManager(library, false));
    auto* panel = new SettingsEditor(frame, manager, nullptr, true, "", nullptr);
    manager->start(Qel::Devorra::SessionHandle(new InstantSession), 0);
    return panel;
  }
  std::string text;
  Qel::Devorra::LibraryHandle library;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_FirstBuild1000Editors(benchmark::State& state) {
  for (auto _ : state) {
    wxFrame* frame = nullptr;
    ManagerHandle manager;
    SettingsEditor* panel = fixture().build(frame, manager);
    benchmark::DoNotOptimize(panel);
    state.PauseTiming();
    if (panel->get_editors().size() != 1000) state.SkipWithError("not 1000 editors");
    delete frame;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstBuild1000Editors)->Unit(benchmark::kMillisecond)->Iterations(3);

// The controls of a tab not shown yet are made when it is first shown.
void BM_FirstShowOfAnotherTab(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    wxFrame* frame = nullptr;
    ManagerHandle manager;
    SettingsEditor* panel = fixture().build(frame, manager);
    state.ResumeTiming();
    panel->get_notebook()->SetSelection(1);
    state.PauseTiming();
    if (panel->get_pages()[1]->has_waiting()) state.SkipWithError("tab not built");
    delete frame;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstShowOfAnotherTab)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Anchor_Make1000TextFields(benchmark::State& state) {
  for (auto _ : state) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "anchor", wxDefaultPosition, wxSize(800, 900));
    auto* page = new wxScrolledWindow(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    page->SetSizer(sizer);
    for (int i = 0; i < 1000; ++i) {
      sizer->Add(new wxStaticText(page, wxID_ANY, "C"));
      sizer->Add(new wxTextCtrl(page, wxID_ANY, "5"));
    }
    page->FitInside();
    state.PauseTiming();
    delete frame;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Anchor_Make1000TextFields)->Unit(benchmark::kMillisecond)->Iterations(3);

struct Built {
  Built() { panel = fixture().build(frame, manager); }
  wxFrame* frame = nullptr;
  ManagerHandle manager;
  SettingsEditor* panel = nullptr;
};

Built* built_instance = nullptr;
Built& built() {
  if (!built_instance) built_instance = new Built;
  return *built_instance;
}

void BM_KeystrokeRevalidate(benchmark::State& state) {
  SettingsEditor* panel = built().panel;
  for (auto _ : state) panel->revalidate();
  state.counters["editors"] = double(panel->get_editors().size());
}
BENCHMARK(BM_KeystrokeRevalidate)->Unit(benchmark::kMillisecond);

void BM_Anchor_ValidateOnly(benchmark::State& state) {
  std::list<std::string> messages;
  for (auto _ : state) {
    built().manager->validate(messages);
    benchmark::DoNotOptimize(messages);
  }
}
BENCHMARK(BM_Anchor_ValidateOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (built_instance) delete built_instance->frame;  // windows go before the toolkit
  wxEntryCleanup();
  return 0;
}
