// The program's input controls: the number edit, the baud-rate picker, the
// up-down button, the date-time and moment pickers and the interval picker.
// Their rules live in InputLogic.h and IntervalHolder.h; these are the
// windows. Events are std::function members; setting a value from code
// fires the control's OnChange like a user edit, which the quiet setters
// (QelControlUtils.h) suppress.
#pragma once

#include "quorvel/client/QelTypes.h"
#include "quorvel/frame/TranslatedForms.h"
#include "quorvel/frame/InputLogic.h"
#include "quorvel/frame/IntervalHolder.h"

#include <wx/choice.h>
#include <wx/control.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

class wxDatePickerCtrl;
class wxSpinButton;
class wxTimePickerCtrl;
class wxStaticBox;
class wxStaticText;

namespace quorvel {

class TQelNumberEdit : public wxTextCtrl, public iStringLoaderFillable {
public:
    TQelNumberEdit(wxWindow* parent, const wxString& name, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

    double Value() const { return FModel.Value(); }
    void SetValue(double v);
    std::string Text() const { return GetValue().utf8_string(); }
    void SetText(const std::string& text);
    double MaxValue() const { return FModel.MaxValue(); }
    void SetMaxValue(double v);
    double MinValue() const { return FModel.MinValue(); }
    void SetMinValue(double v);
    bool AllowFloat() const { return FModel.AllowFloat(); }
    void SetAllowFloat(bool v);
    bool BeepOnError = false;

    std::function<void(void* Sender, double Value)> OnValueChange;
    TNotifyEvent OnEnterPressed;
    std::function<void(void* Sender, std::uint32_t Code, const std::string& Message)> OnKeyError;
    TNotifyEvent OnChange;

    void StringLoaderFill(const std::string& Group, std::uint8_t CharSet) override;

private:
    void showModelText();
    void reportError(unsigned code);
    TNumberEditModel FModel;
    bool inError = false;
};

class TQelBaudRatePicker : public wxChoice {
public:
    TQelBaudRatePicker(wxWindow* parent, const wxString& name, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize);
    TBaudRateSet BaudMask() const { return FBaudMask; }
    void SetBaudMask(TBaudRateSet mask);
    std::uint32_t BaudRate() const;
    void SetBaudRate(std::uint32_t rate);
    void SetDeviceBaudMask(TOvsDevType type) { SetBaudMask(getDeviceBaudMask(type)); }
    TNotifyEvent OnChange;

private:
    TBaudRateSet FBaudMask = kAllBaudRates;
};

enum class TUDBtnType { btNext, btPrev };

// The up-down button beside a buddy edit that shows its position: two
// arrow buttons drawn by the control itself, so it keeps its shape at the
// small sizes the forms give it (the platform's spin button needs more).
class TQelUpDown : public wxControl {
public:
    TQelUpDown(wxWindow* parent, const wxString& name, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxSize(17, 24), bool vertical = true, bool wrap = false);
    ~TQelUpDown() override;
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    void SetMin(int v);
    void SetMax(int v);
    int Position() const { return FPosition; }
    void SetPosition(int v);
    int Increment = 1;
    bool Wrap;
    // The Up and Down keys in the buddy step the position as the arrows do.
    bool ArrowKeys = true;
    // The buddy shows the position with the user's thousands separator.
    bool Thousands() const { return FThousands; }
    void SetThousands(bool on);
    bool Vertical() const { return FVertical; }
    // Another up-down on the same parent holding this buddy refuses it.
    // The previous buddy is detached; a buddy that is destroyed is
    // detached and forgotten.
    void SetAssociate(wxTextCtrl* buddy);
    wxTextCtrl* Associate() const { return FBuddy; }
    std::function<void(void* Sender, TUDBtnType Button)> OnClick;
    std::function<void(void* Sender, bool& AllowChange)> OnChanging;
    // Applies one click as the arrow would.
    void Click(TUDBtnType button);

protected:
    wxSize DoGetBestSize() const override { return FVertical ? wxSize(17, 24) : wxSize(32, 17); }

private:
    void onPaint();
    void showPosition();
    void detachBuddy();
    void buddyDestroyed(wxWindowDestroyEvent& e);
    void buddyKey(wxKeyEvent& e);
    wxTextCtrl* FBuddy = nullptr;
    bool FThousands = true;
    int FMin = 0, FMax = 100, FPosition = 0;
    bool FVertical;
    int FPressed = 0;  // 1 next, -1 previous while the mouse holds it
};

// A date or a time picker (Kind) with the platform's control underneath.
class TQelDateTimePicker : public wxPanel {
public:
    enum class TKind { dtkDate, dtkTime };
    TQelDateTimePicker(wxWindow* parent, const wxString& name, TKind kind, bool showCheckbox = false);
    TKind Kind() const { return FKind; }
    TDateTime DateTime() const { return FDateTime; }
    // Raises std::runtime_error with the checks' text.
    void SetDate(double date);
    void SetTime(double time);
    double Date() const;
    double Time() const;
    TSystemTime systemTime() const;
    void setSystemTime(const TSystemTime& st);
    bool Checked() const { return FChecked; }
    bool ShowCheckbox() const { return FShowCheckbox; }
    double MinDate = 0, MaxDate = 0;
    TNotifyEvent OnChange;
    wxWindow* Control() const { return FCtrl; }

private:
    void push();
    void pulled();
    TKind FKind;
    bool FShowCheckbox;
    bool FChecked = true;
    TDateTime FDateTime = 0;
    wxWindow* FCtrl = nullptr;
    // A time picker's own text and spin button, and the arrows that stand in
    // for the spin button (null where the toolkit's picker has no such parts).
    wxTextCtrl* FTimeText = nullptr;
    wxSpinButton* FTimeSpin = nullptr;
    TQelUpDown* FArrows = nullptr;
};

class TQelMomentPicker : public wxPanel, public iStringLoaderFillable {
public:
    TQelMomentPicker(wxWindow* parent, const wxString& name, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxSize(200, 55));
    TQelDateTimePicker* DateP;
    TQelDateTimePicker* TimeP;
    wxStaticText* DateL;
    wxStaticText* TimeL;
    wxStaticBox* Box;
    TSystemTime SystemTime() const;
    void SetSystemTime(const TSystemTime& st);
    std::int64_t QelTime() const;
    void SetQelTime(std::int64_t value);
    void SetDateCaption(const std::string& s);
    void SetTimeCaption(const std::string& s);
    void SetCaption(const std::string& s);
    // Sender: the child picker that changed.
    TNotifyEvent OnChange;
    void StringLoaderFill(const std::string& Group, std::uint8_t CharSet) override;
    void DoLayout();
};

// The interval picker's sunken double frame around a client area of the
// size: outer button shadow (top, left) and window colour (bottom, right),
// inner dark shadow (top, left) and light colour (bottom, right).
void DrawSunkenDoubleFrame(wxDC& dc, const wxSize& size);

class TQelIntervalPicker : public wxControl, public iStringLoaderFillable {
public:
    TQelIntervalPicker(wxWindow* parent, const wxString& name, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxSize(121, 21));
    TIntervalPickerModel& Model() { return FModel; }
    std::int64_t Interval() const { return FModel.Interval(); }
    void SetInterval(std::int64_t ms) { FModel.SetInterval(ms); }
    std::int64_t QelTime() const { return FModel.QelTime(); }
    void SetQelTime(std::int64_t ns) { FModel.SetQelTime(ns); }
    bool FollowThemes = true;
    TQelUpDown* qelUpDown;
    TNotifyEvent OnChange;
    void StringLoaderFill(const std::string& Group, std::uint8_t CharSet) override;
    bool Enable(bool enable = true) override;

protected:
    wxSize DoGetBestSize() const override { return wxSize(121, 21); }
    bool AcceptsFocus() const override { return true; }

private:
    void onPaint();
    void onKeyDown(wxKeyEvent& e);
    void onChar(wxKeyEvent& e);
    void relayout();
    TIntervalPickerModel FModel;
};

}  // namespace quorvel
