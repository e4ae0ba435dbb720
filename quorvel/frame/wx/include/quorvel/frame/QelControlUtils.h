// Filling controls from stored settings without their change handlers,
// enabling or disabling a group, moving the focus safely, shortening a
// path to a width and moving a file to the Trash.
#pragma once

#include <cstdint>
#include <string>

class wxDC;
class wxMenuItem;
class wxWindow;

namespace quorvel {

class TQelBaudRatePicker;
class TQelMomentPicker;

// Each sets the value with the control's change handlers out of the way;
// controls of other kinds are left alone.
void SetCheckedQuiet(wxWindow* control, bool checked);
void SetCheckedQuiet(wxMenuItem* item, bool checked);
void SetItemIndexQuiet(wxWindow* control, int index);
void SetItemsQuiet(wxWindow* listControl, const std::string& itemsText, bool selectFirst);
void SetTextQuiet(wxWindow* control, const std::string& text);
void SetValueQuiet(wxWindow* control, double value);
void SetIntervalQuiet(wxWindow* control, std::int64_t interval);
void SetBaudRateQuiet(TQelBaudRatePicker* picker, std::uint32_t rate);
void SetMomentQuiet(TQelMomentPicker* picker, std::int64_t timeStamp);
// The names the small windows of the network-map side use.
inline void SetItemIndexWithoutEvent(wxWindow* control, int index) { SetItemIndexQuiet(control, index); }
inline void SetTextWithoutEvent(wxWindow* control, const std::string& text) { SetTextQuiet(control, text); }

// Labels keep their state so their captions stay readable.
void EnableGroup(wxWindow* group);
void DisableGroup(wxWindow* group);
bool FocusControlSafely(wxWindow* control);
bool FocusFirstInGroup(wxWindow* group);

std::string ShortenPathToWidth(const std::string& fileName, wxDC& dc, int maxWidth);
bool DeleteToRecycleBin(const std::string& path, wxWindow* owner = nullptr);

}  // namespace quorvel
