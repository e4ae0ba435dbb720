#include "quorvel/ui/SendSummaryModel.h"

#include "quorvel/client/TextLines.h"

namespace quorvel {

namespace {

// Stops a client's use of its connection: setting none alone would leave it
// subscribed.
void SsmDetach(TQelClientBase& client) {
    if (TServerConnection* c = client.ServerConnection()) c->UnSubscribe(&client);
    client.SetServerConnection(nullptr);
}

}  // namespace

TSendSummaryModel::TSendSummaryModel(iSendSummaryView& view) : FView(view) {
    FileTimer.SetInterval(350);
    FileTimer.OnTimer = [this](void*) {
        FileTimer.SetEnabled(false);
        FileManager.UpdateFilesList(currStation);
    };
    FileManager.OnMapChanged = [this](void*) { FileManager.UpdateFilesList(currStation); };
    FileManager.OnSessionClosed = [this](void*, std::int32_t, const std::string&) {
        SsmDetach(FileManager);
        SsmDetach(caManager);
    };
    // Any listing (of any station, with any outcome) fills the list and polls
    // the station's table information, "DataTableInfo" where the station has
    // that area, else "Status".
    FileManager.OnFilesUpdated = [this](void*, const std::string&, std::uint32_t) {
        FillFileList();
        FView.Hourglass(false);
        bool hasInfo = false;
        for (const std::string& a : text::split_lines(caManager.GetCollectAreas(currStation)))
            hasInfo = hasInfo || SameName(a, "DataTableInfo");
        caManager.PollCollectArea(currStation, hasInfo ? "DataTableInfo" : "Status", false);
    };
    caManager.SetMonitorSettings(false);
}

TSendSummaryModel::~TSendSummaryModel() { FileTimer.SetEnabled(false); }

void TSendSummaryModel::Open(TServerConnection* connection, const std::string& station) {
    if (FileManager.ServerConnection()) {
        FileTimer.SetEnabled(true);
    } else {
        FileManager.SetServerConnection(connection);
        caManager.SetServerConnection(connection);
    }
    currStation = station;
}

void TSendSummaryModel::SortBy(int column) {
    Sort.ColumnClick(column, List.rows);
    FView.ShowSummary(List);
}

void TSendSummaryModel::FillFileList() {
    List = BuildSendSummary(
        text::split_lines(FileManager.GetDeviceList(currStation)),
        [this](const std::string& drive) { return text::split_lines(FileManager.GetFileList(currStation, drive)); },
        [this](const std::string& drive, const std::string& name) {
            TSummaryFile f;
            FileManager.GetFileAttributes(currStation, drive, name, f.runNow, f.runOnStart, f.readOnly, f.paused,
                                          f.size, f.modified);
            return f;
        });
    FView.ShowSummary(List);
}

}  // namespace quorvel
