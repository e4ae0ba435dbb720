// The progress window (a text line, a bar and an optional Cancel) and the
// "Action in progress" window (direction animation, gauge, progress line,
// transfer figures and Cancel), each with the component that owns it.
#pragma once

#include "quorvel/frame/QelForms.h"
#include "quorvel/client/QelTypes.h"

#include <cstdint>
#include <string>

class wxAnimationCtrl;
class wxButton;
class wxGauge;
class wxStaticText;
class wxStatusBar;

namespace quorvel {

class TFormProgressDialog : public TQelForm {
public:
    explicit TFormProgressDialog(wxWindow* owner);
    wxStaticText* UpdateLabel;
    wxGauge* ProgressBar;
    wxButton* BtnCancel;
    bool Canceled = false;
    TNotifyEvent onCancel, OnClose;
    bool ShowCancel() const { return FShowCancel; }
    void SetShowCancel(bool show);

private:
    bool FShowCancel = false;
};

class TProgressDialog {
public:
    explicit TProgressDialog(wxWindow* owner = nullptr) : FOwner(owner) {}
    ~TProgressDialog();

    std::string endingLabelText;
    std::string FormCaption = "Sending the Configuration File";
    bool FShowCancel = false;
    TNotifyEvent OnClose, OnCancel;

    void Start(wxWindow* popupParent);
    void Stop();
    void incrementProgress();
    void updateProgress(std::int32_t progress, std::int32_t maxProgress);
    void SetMaxProgress(std::int32_t v);
    void SetProgress(std::int32_t v);
    void SetendingLabelText(const std::string& v);
    void SetLabelText(const std::string& text);
    void SetShowCancel(bool v);
    std::int32_t MaxProgress() const { return FMaxProgress; }
    std::int32_t Progress() const { return FProgress; }
    bool Canceled() const;
    bool Visible() const;
    TFormProgressDialog* Window() const { return FormProgress; }

private:
    void refresh();

    wxWindow* FOwner;
    TFormProgressDialog* FormProgress = nullptr;
    wxWindow* FPopupParent = nullptr;
    std::int32_t FMaxProgress = 0, FProgress = 0;
    std::string FLabelText;
    bool LabelTextEdited = false;
};

class TFormActivity : public TQelForm {
public:
    explicit TFormActivity(wxWindow* owner);
    wxStaticText* stAction;
    wxAnimationCtrl* Animate;
    wxGauge* Gauge;
    wxStaticText* ProgressLabel;
    wxButton* CancelButton;
    wxStatusBar* StatusBar;

    TNotifyEvent OnCancel;
    bool ActionFinished = false;
    bool canCancel = true;

    void SetActionText(const std::string& text);
    void SetProgressText(const std::string& text);
    void SetShowGauge(bool show);
    void SetToLogger(bool toLogger);
    void SetCanClose(bool canClose);
    void SetBytesPerSec(std::int32_t v);
    void SetRecsPerSec(std::int32_t v);
    void SetEstimatedTime(const TSystemTime& t);
    void SetElapsedTime(const TSystemTime& t);
    void UpdateProgress(std::uint32_t current, std::uint32_t total, const std::string& units);
    void ResetForExecute();
    // The operation finished: closes without the cancel event.
    void CloseSelf();
    // Shows the window modally; returns when it closes.
    void RunModal();
    bool ToLogger() const { return FToLogger; }

private:
    void onClose();
    bool FToLogger = false;
    bool FInModalLoop = false;
    bool FDestroyWhenLoopEnds = false;
};

class TActivityDialog {
public:
    explicit TActivityDialog(wxWindow* owner = nullptr) : FOwner(owner) {}
    ~TActivityDialog();

    TNotifyEvent OnCancel;
    void Execute(const std::string& title, const std::string& actionText, bool showGauge, bool toLogger,
                 bool asModal, bool canClose);
    void UpdateProgress(std::uint32_t current, std::uint32_t total, const std::string& units);
    void SetActionText(const std::string& text);
    void SetProgressText(const std::string& text);
    void SetBytesPerSec(std::int32_t v);
    void SetRecsPerSec(std::int32_t v);
    void SetElapsedTime(const TSystemTime& t);
    void SetEstimatedTime(const TSystemTime& t);
    void SetTitle(const std::string& title);
    const std::string& Title() const { return FTitle; }
    void Hide();
    void Show();
    void Close();
    void CloseSelf();
    void HideCancel();
    bool Visible() const;
    TFormActivity* Window() const { return FormActivity; }

private:
    wxWindow* FOwner;
    TFormActivity* FormActivity = nullptr;
    std::string FTitle;
};

}  // namespace quorvel
