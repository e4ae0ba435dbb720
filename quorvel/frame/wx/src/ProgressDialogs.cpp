#include "quorvel/frame/ProgressDialogs.h"

#include "quorvel/frame/FrameLogic.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/anidecod.h>
#include <wx/animate.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/imaggif.h>
#include <wx/mstream.h>
#include <wx/quantize.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/wfstream.h>

#include <map>

namespace quorvel {

namespace {

// The direction animations: a packet travelling from the computer to the
// logger (102) or back (101), drawn once and kept as an animated GIF.
wxAnimation directionAnimation(int id) {
    static std::map<int, wxAnimation> cache;
    if (auto it = cache.find(id); it != cache.end()) return it->second;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
    const int w = 268, h = 60, frames = 12;
    wxImageArray images;
    for (int f = 0; f < frames; ++f) {
        wxBitmap bmp(w, h, 24);
        {
            wxMemoryDC dc(bmp);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            // Computer at the left, logger at the right.
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(wxBrush(wxColour(200, 200, 220)));
            dc.DrawRectangle(8, 12, 44, 30);
            dc.DrawRectangle(20, 44, 20, 6);
            dc.SetBrush(wxBrush(wxColour(90, 140, 90)));
            dc.DrawRectangle(w - 52, 10, 44, 40);
            dc.SetBrush(wxBrush(wxColour(230, 230, 120)));
            dc.DrawRectangle(w - 44, 18, 28, 8);
            dc.SetPen(wxPen(wxColour(120, 120, 120), 1, wxPENSTYLE_DOT));
            dc.DrawLine(56, 30, w - 56, 30);
            const int span = w - 56 - 56 - 16;
            const int step = span * f / (frames - 1);
            const int x = id == 102 ? 56 + step : w - 56 - 16 - step;
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(wxBrush(wxColour(40, 90, 200)));
            dc.DrawRectangle(x, 24, 16, 12);
        }
        // GIF frames carry a palette of their own.
        wxImage frame;
        wxPalette* palette = nullptr;
        wxQuantize::Quantize(bmp.ConvertToImage(), frame, &palette, 64, nullptr,
                             wxQUANTIZE_FILL_DESTINATION_IMAGE);
        if (palette) {
            frame.SetPalette(*palette);
            delete palette;
        }
        images.Add(frame);
    }
    wxMemoryOutputStream out;
    wxGIFHandler handler;
    wxAnimation anim;
    if (handler.SaveAnimation(images, &out, false, 120) && out.GetLength() > 0) {
        wxMemoryInputStream in(out);
        anim.Load(in, wxANIMATION_TYPE_GIF);
    }
    cache[id] = anim;
    return anim;
}

}  // namespace

// ---- progress window --------------------------------------------------------

TFormProgressDialog::TFormProgressDialog(wxWindow* owner)
    : TQelForm(owner, "FormProgressDialog", "Sending the Configuration File", wxSize(378, 93),
               wxCAPTION | wxSTAY_ON_TOP) {
    UpdateLabel = new wxStaticText(this, wxID_ANY, "0 bytes have been sent", {8, 8}, {362, -1}, 0, "UpdateLabel");
    ProgressBar = new wxGauge(this, wxID_ANY, 100, {8, 30}, {362, 18}, wxGA_HORIZONTAL, wxDefaultValidator, "ProgressBar");
    BtnCancel = NamedButton(this, "BtnCancel", "Cancel", wxID_CANCEL, {150, 58}, {78, 26});
    BtnCancel->Hide();
    BtnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        Canceled = true;
        if (onCancel) onCancel(this);
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (OnClose) OnClose(this);
        e.Skip();
    });
    TranslateTexts();
}

void TFormProgressDialog::SetShowCancel(bool show) {
    FShowCancel = show;
    BtnCancel->Show(show);
}

TProgressDialog::~TProgressDialog() {
    if (FormProgress) FormProgress->Destroy();
}

void TProgressDialog::Start(wxWindow* popupParent) {
    LabelTextEdited = false;
    FPopupParent = popupParent;
    if (!FormProgress) FormProgress = new TFormProgressDialog(popupParent ? popupParent : FOwner);
    FormProgress->SetTitle(W(FormCaption));
    FormProgress->Canceled = false;
    FormProgress->SetShowCancel(FShowCancel);
    FormProgress->OnClose = [this](void*) {
        if (OnClose) OnClose(this);
    };
    FormProgress->onCancel = [this](void*) {
        if (OnCancel) OnCancel(this);
    };
    FormProgress->CentreOnParent();
    FormProgress->Show();
    refresh();
}

void TProgressDialog::Stop() {
    if (FormProgress) {
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(FPopupParent ? wxGetTopLevelParent(FPopupParent) : nullptr))
            ForceForegroundWindow(top);
        FormProgress->Hide();
        FormProgress->Destroy();
        FormProgress = nullptr;
    }
    FMaxProgress = 0;
    FProgress = 0;
}

void TProgressDialog::refresh() {
    if (!FormProgress) return;
    FormProgress->ProgressBar->SetRange(std::max(FMaxProgress, 1));
    FormProgress->ProgressBar->SetValue(std::clamp(FProgress, 0, std::max(FMaxProgress, 1)));
    if (!LabelTextEdited)
        FormProgress->UpdateLabel->SetLabel(W(ProgressLabelText(FProgress, FMaxProgress, endingLabelText)));
    FormProgress->UpdateLabel->Refresh();
}

void TProgressDialog::incrementProgress() {
    ++FProgress;
    refresh();
}

void TProgressDialog::updateProgress(std::int32_t progress, std::int32_t maxProgress) {
    FProgress = progress;
    FMaxProgress = maxProgress;
    refresh();
}

void TProgressDialog::SetMaxProgress(std::int32_t v) {
    FMaxProgress = v;
    refresh();
}

void TProgressDialog::SetProgress(std::int32_t v) {
    FProgress = v;
    refresh();
}

void TProgressDialog::SetendingLabelText(const std::string& v) {
    endingLabelText = v;
    refresh();
}

void TProgressDialog::SetLabelText(const std::string& text) {
    FLabelText = text;
    if (FormProgress) {
        FormProgress->UpdateLabel->SetLabel(W(text));
        LabelTextEdited = true;
    }
}

void TProgressDialog::SetShowCancel(bool v) {
    FShowCancel = v;
    if (FormProgress) FormProgress->SetShowCancel(v);
}

bool TProgressDialog::Canceled() const { return FormProgress && FormProgress->Canceled; }
bool TProgressDialog::Visible() const { return FormProgress && FormProgress->IsShown(); }

// ---- activity window --------------------------------------------------------

TFormActivity::TFormActivity(wxWindow* owner)
    : TQelForm(owner, "FormActivity", "Action in progress", wxSize(577, 204),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    SetDoubleBuffered(true);
    stAction = new wxStaticText(this, wxID_ANY, "Sending the Program to the Station", {8, 8}, {561, 22},
                                wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "stAction");
    wxFont big = stAction->GetFont();
    big.SetPixelSize({0, 16});
    stAction->SetFont(big);
    Animate = new wxAnimationCtrl(this, wxID_ANY, wxNullAnimation, {154, 36}, {268, 60}, wxAC_DEFAULT_STYLE, "Animate");
    Gauge = new wxGauge(this, wxID_ANY, 100, {154, 102}, {268, 17}, wxGA_HORIZONTAL, wxDefaultValidator, "Gauge");
    ProgressLabel = new wxStaticText(this, wxID_ANY, "", {8, 124}, {561, 16},
                                     wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "ProgressLabel");
    wxFont small = ProgressLabel->GetFont();
    small.SetPixelSize({0, 11});
    ProgressLabel->SetFont(small);
    CancelButton = NamedButton(this, "CancelButton", "Cancel", wxID_CANCEL, {249, 144}, {80, 26});
    StatusBar = new wxStatusBar(this, wxID_ANY, 0, "StatusBar");
    const int widths[4] = {95, 90, 185, 200};
    StatusBar->SetFieldsCount(4, widths);
    StatusBar->SetSize(0, 204 - 22, 577, 22);
    CancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        canCancel = true;
        Close();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { onClose(); });
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        e.Skip();
        if (e.IsShown())
            for (int i = 0; i < 4; ++i) StatusBar->SetStatusText("", i);
    });
    TranslateTexts();
}

void TFormActivity::onClose() {
    // The cancel event only for an action the user broke off.
    if (!ActionFinished && OnCancel && canCancel) OnCancel(this);
    if (IsModal()) EndModal(wxID_CANCEL);
    Hide();
    // Closed inside its own modal loop: the loop still holds the window until
    // it returns, and wx deletes a destroyed window in the same idle turn
    // that may have closed it. RunModal destroys it once the loop is done.
    if (FInModalLoop)
        FDestroyWhenLoopEnds = true;
    else
        Destroy();
}

void TFormActivity::RunModal() {
    FInModalLoop = true;
    ShowModal();
    FInModalLoop = false;
    if (FDestroyWhenLoopEnds) Destroy();
}

void TFormActivity::SetActionText(const std::string& text) { stAction->SetLabel(W(text)); }
void TFormActivity::SetProgressText(const std::string& text) { ProgressLabel->SetLabel(W(text)); }
void TFormActivity::SetShowGauge(bool show) { Gauge->Show(show); }

void TFormActivity::SetToLogger(bool toLogger) {
    FToLogger = toLogger;
    Animate->SetAnimation(directionAnimation(toLogger ? 102 : 101));
    Animate->Play();
}

void TFormActivity::SetCanClose(bool canClose) {
    long style = GetWindowStyleFlag() & ~(wxSYSTEM_MENU | wxCLOSE_BOX);
    if (canClose) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
    SetWindowStyleFlag(style);
    CancelButton->Show(canClose);
}

void TFormActivity::SetBytesPerSec(std::int32_t v) { StatusBar->SetStatusText(W(BytesPerSecText(v)), 0); }
void TFormActivity::SetRecsPerSec(std::int32_t v) { StatusBar->SetStatusText(W(RecsPerSecText(v)), 1); }
void TFormActivity::SetEstimatedTime(const TSystemTime& t) {
    StatusBar->SetStatusText(W(TimeLeftText(t.wHour, t.wMinute, t.wSecond)), 2);
}
void TFormActivity::SetElapsedTime(const TSystemTime& t) {
    StatusBar->SetStatusText(W(ElapsedTimeText(t.wHour, t.wMinute, t.wSecond)), 3);
}

void TFormActivity::UpdateProgress(std::uint32_t current, std::uint32_t total, const std::string& units) {
    ProgressLabel->SetLabel(W(ActivityProgressText(current, total, units)));
    Gauge->SetValue(std::min(ActivityGaugePercent(current, total), 100));
}

void TFormActivity::ResetForExecute() {
    Gauge->SetValue(0);
    ActionFinished = false;
    canCancel = true;
}

void TFormActivity::CloseSelf() {
    Hide();
    ActionFinished = true;
    canCancel = false;
    Close();
}

TActivityDialog::~TActivityDialog() {
    if (FormActivity) {
        FormActivity->OnCancel = nullptr;
        FormActivity->CloseSelf();
    }
}

void TActivityDialog::Execute(const std::string& title, const std::string& actionText, bool showGauge,
                              bool toLogger, bool asModal, bool canClose) {
    if (!FormActivity) FormActivity = new TFormActivity(FOwner);
    FTitle = title;
    FormActivity->ResetForExecute();
    FormActivity->SetTitle(W(title));
    FormActivity->SetProgressText("");
    FormActivity->SetActionText(actionText);
    FormActivity->SetShowGauge(showGauge);
    FormActivity->SetToLogger(toLogger);
    FormActivity->SetCanClose(canClose);
    FormActivity->OnCancel = [this](void* sender) {
        FormActivity = nullptr;
        if (OnCancel) OnCancel(sender);
    };
    if (!FormActivity->IsShown()) {
        FormActivity->CentreOnScreen();
        if (asModal)
            FormActivity->RunModal();
        else
            FormActivity->Show();
    }
}

void TActivityDialog::UpdateProgress(std::uint32_t current, std::uint32_t total, const std::string& units) {
    if (FormActivity) FormActivity->UpdateProgress(current, std::max(total, current), units);
}

void TActivityDialog::SetActionText(const std::string& text) {
    if (FormActivity) FormActivity->SetActionText(text);
}
void TActivityDialog::SetProgressText(const std::string& text) {
    if (FormActivity) FormActivity->SetProgressText(text);
}
void TActivityDialog::SetBytesPerSec(std::int32_t v) {
    if (FormActivity) FormActivity->SetBytesPerSec(v);
}
void TActivityDialog::SetRecsPerSec(std::int32_t v) {
    if (FormActivity) FormActivity->SetRecsPerSec(v);
}
void TActivityDialog::SetElapsedTime(const TSystemTime& t) {
    if (FormActivity) FormActivity->SetElapsedTime(t);
}
void TActivityDialog::SetEstimatedTime(const TSystemTime& t) {
    if (FormActivity) FormActivity->SetEstimatedTime(t);
}

void TActivityDialog::SetTitle(const std::string& title) {
    FTitle = title;
    if (FormActivity) FormActivity->SetTitle(W(title));
}

void TActivityDialog::Hide() {
    if (FormActivity && FormActivity->IsShown()) FormActivity->Hide();
}

void TActivityDialog::Show() {
    if (!FormActivity) return;
    FormActivity->Show();
    ForceForegroundWindow(FormActivity);
}

void TActivityDialog::Close() {
    if (!FormActivity) return;
    TFormActivity* w = FormActivity;
    FormActivity = nullptr;
    w->Close();
}

void TActivityDialog::CloseSelf() {
    if (!FormActivity) return;
    TFormActivity* w = FormActivity;
    FormActivity = nullptr;
    w->CloseSelf();
}

void TActivityDialog::HideCancel() {
    if (FormActivity) FormActivity->CancelButton->Hide();
}

bool TActivityDialog::Visible() const { return FormActivity && FormActivity->IsShown(); }

}  // namespace quorvel
