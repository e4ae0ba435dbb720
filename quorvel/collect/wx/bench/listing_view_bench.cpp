// The server-computer file dialog showing a folder listing of 10,000
// elements (the model's rows into its list widget), beside the anchor of
// the same 10,000 names put into a bare wxListCtrl. Needs a display (run it
// under xvfb-run); --benchmark_repetitions=N for the min, median and ratio.
#include "../../bench/bench_report.h"

#include "quorvel/collect/RemoteFileForm.h"

#include <wx/app.h>
#include <wx/listctrl.h>

namespace {

using namespace quorvel;

std::vector<TElementRecord> LvbRows(const std::string& suffix) {
    const std::vector<std::uint8_t> bytes = quorvel::bench::ElementListing(10000);
    TQelStream m(bytes);
    std::vector<TElementRecord> rows;
    TRemoteFileModel::ReadElements(m, rows);
    for (auto& r : rows) r.elemName += suffix;
    return rows;
}

void ShowListing10000(benchmark::State& state) {
    static const std::vector<TElementRecord> a = LvbRows(""), b = LvbRows("~");
    auto* w = new TFormRemoteFileDialog(nullptr);
    bool flip = false;
    for (auto _ : state) {
        w->Model.Rows = flip ? a : b;  // a listing of other names each time: the list is rebuilt
        flip = !flip;
        w->Model.OnChanged();
        benchmark::DoNotOptimize(w->LvElements->GetItemCount());
    }
    w->Destroy();
}

void BareListAnchor(benchmark::State& state) {
    static const std::vector<TElementRecord> a = LvbRows("");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "anchor");
    auto* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    list->AppendColumn("Name");
    for (auto _ : state) {
        list->DeleteAllItems();
        long i = 0;
        for (auto& r : a) list->InsertItem(i++, wxString::FromUTF8(r.elemName));
        benchmark::DoNotOptimize(list->GetItemCount());
    }
    frame->Destroy();
}

BENCHMARK(ShowListing10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareListAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1;
    char name[] = "quorvel_collect_view_bench";
    char* wxArgv[] = {name, nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) return 1;
    quorvel::bench::RunAndCompare(argc, argv, {{"ShowListing10000", "BareListAnchor"}});
    wxEntryCleanup();
    return 0;
}
