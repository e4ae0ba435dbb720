// The program file summary window's logic without widgets: its file
// manager and collect-area manager with their events, the 350 ms wait
// before a repeated listing, the rows and free space of the logger's files
// (from the listing), the poll of the station's table information after
// each listing, and the sort of the rows. The window (TFormSendSummary in
// quorvel/ui/wx) implements iSendSummaryView.
#pragma once

#include "quorvel/collect/CollectAreaManager.h"
#include "quorvel/collect/FileManager.h"
#include "quorvel/frame/QelTimer.h"
#include "quorvel/ui/SendSummary.h"

#include <string>

namespace quorvel {

class TServerConnection;

class iSendSummaryView {
public:
    virtual ~iSendSummaryView() = default;
    // The busy cursor, shown while the listing is awaited.
    virtual void Hourglass(bool busy) = 0;
    // The rows (in List's order) and the free-space line.
    virtual void ShowSummary(const TSendSummaryList& list) = 0;
};

class TSendSummaryModel {
public:
    explicit TSendSummaryModel(iSendSummaryView& view);
    ~TSendSummaryModel();
    TSendSummaryModel(const TSendSummaryModel&) = delete;
    TSendSummaryModel& operator=(const TSendSummaryModel&) = delete;

    // The window's clients.
    TFileManager FileManager;
    TCollectAreaManager caManager;
    // Asks for the listing again 350 ms after a repeated Open.
    TQelTimer FileTimer;

    std::string currStation;
    TSendSummaryList List;
    TSummarySort Sort;

    // The first Open hands the connection to the clients (their logon brings
    // the listing); a later one asks for the listing again after the wait.
    void Open(TServerConnection* connection, const std::string& station);
    // A column header was clicked.
    void SortBy(int column);

private:
    void FillFileList();

    iSendSummaryView& FView;
};

}  // namespace quorvel
