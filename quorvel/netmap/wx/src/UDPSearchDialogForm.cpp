#include "quorvel/netmap/UDPSearchDialogForm.h"

#include "quorvel/frame/QelWxHelpers.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>

namespace quorvel {

TUDPSearchForm::TUDPSearchForm(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, "UDP Search", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "UDPSearchForm") {
    StringGrid1 = new wxGrid(this, wxID_ANY, wxDefaultPosition, wxSize(552, 241), wxWANTS_CHARS | wxVSCROLL, "StringGrid1");
    StringGrid1->CreateGrid(1, 3, wxGrid::wxGridSelectRows);
    StringGrid1->SetRowLabelSize(0);
    StringGrid1->EnableEditing(false);
    // The header row: these three texts are not translated.
    StringGrid1->SetColLabelValue(0, "Station Name");
    StringGrid1->SetColLabelValue(1, "Device Type");
    StringGrid1->SetColLabelValue(2, "IP Address");
    AddButton = NamedButton(this, "AddButton", "Add Selected", wxID_ANY);
    CancelButton = NamedButton(this, "CancelButton", "Cancel", wxID_ANY);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(AddButton, 0, wxRIGHT, 8);
    buttons->Add(CancelButton, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(StringGrid1, 1, wxEXPAND);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(top);
    SetClientSize(wxSize(552, 289));
    const int width = GetClientSize().GetWidth() / 3 - 1;
    for (int c = 0; c < 3; ++c) StringGrid1->SetColSize(c, width);
    FRows.resize(1);

    AddButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddButtonClick(); });
    CancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CancelButtonClick(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(wxID_CANCEL); });
    FQelUDP.Subscribe(this);
}

TUDPSearchForm::~TUDPSearchForm() { FQelUDP.UnSubscribe(this); }

void TUDPSearchForm::ObserverNotify(void*, std::uint32_t ObsMessage, std::intptr_t tag) {
    if (ObsMessage != udpDeviceFound) return;
    const TUDPInfo& info = *reinterpret_cast<const TUDPInfo*>(tag);
    std::array<std::string, 3> cells;
    if (!UDPSearchRow(info, IncludedDevices, cells)) return;
    // Fill the empty last row and keep a new empty row below it.
    const int row = StringGrid1->GetNumberRows() - 1;
    StringGrid1->AppendRows(1);
    for (int c = 0; c < 3; ++c) StringGrid1->SetCellValue(row, c, wxString::FromUTF8(cells[static_cast<std::size_t>(c)]));
    FRows[static_cast<std::size_t>(row)] = info;
    FRows.emplace_back();
}

void TUDPSearchForm::AddButtonClick() {
    wxArrayInt rows = StringGrid1->GetSelectedRows();
    int top = StringGrid1->GetGridCursorRow();
    for (int r : rows) top = std::min(top, r);
    if (top < 0 || static_cast<std::size_t>(top) >= FRows.size() || !FRows[static_cast<std::size_t>(top)]) return;
    const TUDPInfo info = *FRows[static_cast<std::size_t>(top)];
    if (OnAddDevice) OnAddDevice(info.StationName(), TOrvaneDevice::devorraToOrvaneDevice(info.deviceType), info);
    Finish(wxID_OK);   // the search goes on until the window's component is freed
}

void TUDPSearchForm::CancelButtonClick() {
    FQelUDP.StopUDPDiscovery();
    Finish(wxID_CANCEL);
}

void TUDPSearchForm::Finish(int result) {
    Result = result;
    if (IsModal())
        EndModal(result);
    else
        Hide();
}

void TUDPSearchDialog::Execute(wxWindow* owner) {
    auto* form = new TUDPSearchForm(owner);
    form->SetServerConnection(ServerConnection);
    form->QelUDP().Connect();
    form->StartUDPDiscovery();
    form->OnAddDevice = [this](const std::string& name, TOvsDevType type, const TUDPInfo& info) {
        if (OnAddDevice) OnAddDevice(name, type, info);
    };
    form->IncludedDevices = IncludedDevices;
    form->ShowModal();
    form->Destroy();
}

}  // namespace quorvel
