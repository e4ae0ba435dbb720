// A full repaint of an 80 x 50 terminal window under X (Xvfb in CI): the
// console view painting every row of a filled console, beside the anchor of
// a plain window that draws the same 50 row texts with one call each, in
// the system's fixed-pitch font and in the view's face.
// Run under xvfb-run; closes with min and median of five repetitions of
// each and their ratio.
#include "quorvel/monitor/ConsoleView.h"

#include "qel/platform/mainloop_wx.h"

#include "../../collect/bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct ConRepaintWindows {
    quorvel::TConsole console;
    wxFrame* frame = nullptr;
    quorvel::TConsoleView* view = nullptr;
    wxWindow* plain = nullptr;
    std::vector<wxString> rows;

    ConRepaintWindows() {
        console.SetCols(80);
        console.SetRows(50);
        std::u16string text;
        for (int r = 0; r < 50; ++r) {
            std::u16string line = u"Rec " + std::u16string(1, char16_t(u'0' + r % 10)) +
                                  u",2026-12-16 18:40:00,12.61,21.5,-3.25,OK,logger output text ";
            while (line.size() < 80) line += char16_t(u'a' + line.size() % 26);
            line.resize(79);
            text += line + u"\r\n";
            rows.push_back(wxString(reinterpret_cast<const wchar_t*>(std::wstring(line.begin(), line.end()).c_str())));
        }
        console.Writestring(text);
        frame = new wxFrame(nullptr, wxID_ANY, "Terminal", wxDefaultPosition, wxSize(900, 1000));
        view = new quorvel::TConsoleView(frame, console, "Console");
        view->SetFontSize(9);
        view->SetSize(0, 0, view->CellSize().x * 80 + 20, view->CellSize().y * 50 + 20);
        plain = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), view->GetSize());
        plain->Hide();
        plain->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(plain);
            dc.SetFont(plainFont);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            const int h = view->CellSize().y;
            for (std::size_t r = 0; r < rows.size(); ++r) dc.DrawText(rows[r], 0, int(r) * h);
        });
        // Paints counted on both windows (the view's own handler runs after).
        for (wxWindow* w : {static_cast<wxWindow*>(view), plain})
            w->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
                ++paints;
                e.Skip();
            });
        frame->Show();
        for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
    }
    long paints = 0;
    // The plain window's font: the system's fixed-pitch font, or the face
    // the console view asks for ("Courier New", which fontconfig may map to
    // a font that costs more to lay out).
    wxFont plainFont{wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)};
};

ConRepaintWindows& ConRepaint() {
    static ConRepaintWindows w;
    return w;
}

// The window must be on screen before it is timed: on a loaded machine the
// X server may map the frame late, and an unmapped window paints nothing
// (each iteration would then time an empty Update).
bool ConRepaintShown(wxWindow* w) {
    const long before = ConRepaint().paints;
    for (int i = 0; i < 500 && ConRepaint().paints == before; ++i) {
        w->Refresh(false);
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    return ConRepaint().paints != before;
}

void RepaintOf(benchmark::State& state, wxWindow* w, wxWindow* other) {
    other->Hide();
    w->Show();
    if (!ConRepaintShown(w)) {
        state.SkipWithError("the window is not painted");
        return;
    }
    for (auto _ : state) {
        const long before = ConRepaint().paints;
        w->Refresh(false);
        w->Update();
        if (ConRepaint().paints == before) {
            state.SkipWithError("a repaint did not paint");
            break;
        }
    }
}

void BM_ConsoleRepaint80x50(benchmark::State& state) { RepaintOf(state, ConRepaint().view, ConRepaint().plain); }
void BM_PlainRowsRepaint80x50(benchmark::State& state) {
    ConRepaint().plainFont = wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
    RepaintOf(state, ConRepaint().plain, ConRepaint().view);
}
void BM_PlainRowsViewFont80x50(benchmark::State& state) {
    ConRepaint().plainFont = wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New"));
    RepaintOf(state, ConRepaint().plain, ConRepaint().view);
}

auto ConRepaintMin = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };

BENCHMARK(BM_PlainRowsRepaint80x50)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", ConRepaintMin);
BENCHMARK(BM_PlainRowsViewFont80x50)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", ConRepaintMin);
BENCHMARK(BM_ConsoleRepaint80x50)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", ConRepaintMin);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);  // takes its own options out first
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) return 1;
    wxTheApp->CallOnInit();
    qel::platform::WxMainLoop loop;
    qel::platform::set_main_loop(&loop);
    // Its options were taken out above; RunAndCompare finds none left to read.
    quorvel::bench::RunAndCompare(argc, argv, {{"BM_ConsoleRepaint80x50", "BM_PlainRowsRepaint80x50"},
                                               {"BM_ConsoleRepaint80x50", "BM_PlainRowsViewFont80x50"},
                                               {"BM_PlainRowsViewFont80x50", "BM_PlainRowsRepaint80x50"}});
    ConRepaint().frame->Destroy();
    qel::platform::set_main_loop(nullptr);
    wxEntryCleanup();
    return 0;
}
