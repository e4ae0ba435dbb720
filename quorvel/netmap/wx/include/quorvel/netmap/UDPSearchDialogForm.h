// The UDP search window: found loggers in a grid (station name, device
// type, IP address as the column labels) with one empty row at the bottom,
// "Add Selected" and "Cancel"; and the dialog component that shows it
// modally.
#pragma once

#include "quorvel/netmap/QelUDP.h"

#include <wx/dialog.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class wxButton;
class wxGrid;

namespace quorvel {

class TServerConnection;

using TAddDeviceEvent = std::function<void(const std::string& stationName, TOvsDevType DeviceId, const TUDPInfo& UDPInfo)>;

class TUDPSearchForm : public wxDialog, private iObserver {
public:
    explicit TUDPSearchForm(wxWindow* owner = nullptr);
    ~TUDPSearchForm() override;

    TServerConnection* ServerConnection() const { return FQelUDP.ServerConnection(); }
    void SetServerConnection(TServerConnection* conn) { FQelUDP.SetServerConnection(conn); }
    TOrvaneDeviceTypeSet IncludedDevices;
    TAddDeviceEvent OnAddDevice;
    void StartUDPDiscovery() { FQelUDP.StartUDPDiscovery(); }
    TQelUDP& QelUDP() { return FQelUDP; }

    wxGrid* StringGrid1;
    wxButton* AddButton;
    wxButton* CancelButton;
    int Result = wxID_NONE;

    void AddButtonClick();
    void CancelButtonClick();

private:
    void ObserverNotify(void* Sender, std::uint32_t ObsMessage, std::intptr_t tag) override;
    TObsMessages GetSubscribedMessages() override { return TObsMessages().set(udpDeviceFound); }
    void Finish(int result);

    TQelUDP FQelUDP;
    std::vector<std::optional<TUDPInfo>> FRows;   // the record of each grid row
};

class TUDPSearchDialog {
public:
    TServerConnection* ServerConnection = nullptr;
    TOrvaneDeviceTypeSet IncludedDevices = DefaultUDPSearchTypes();
    TAddDeviceEvent OnAddDevice;
    std::function<void(const std::string&)> OnError;   // nothing fires it
    void Execute(wxWindow* owner = nullptr);
};

}  // namespace quorvel
