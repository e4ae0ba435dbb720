// Fills the texts of wxWidgets windows from the string loader. A window's
// texts are looked up by "<control name>.<property>" in the group named
// after the form; docs/translated-forms.md lists which property reaches
// which control.
#pragma once

#include "quorvel/client/StringLoader.h"

#include <functional>
#include <string>

class wxWindow;

namespace quorvel {

// Controls that fill their own texts.
class iStringLoaderFillable {
public:
    virtual ~iStringLoaderFillable() = default;
    virtual void StringLoaderFill(const std::string& Group, std::uint8_t CharSet) = 0;
};

// Called for every control that neither fills itself nor is a grid; it
// sets handled to stop the filler. By default it leaves handled false.
using TStringLoaderFillHook =
    std::function<void(wxWindow* control, const std::string& group, std::uint8_t charSet, bool& handled)>;
extern TStringLoaderFillHook StringLoaderFillHook;

void fillComponent(const TStringLoader& loader, wxWindow* control, const std::string& keyPrefix,
                   const std::string& group);
// An empty name stands for the form's own name.
void fillForm(const TStringLoader& loader, wxWindow* form, const std::string& formName);
// A reusable panel fills itself the same way under its own name.
inline void fillFrame(const TStringLoader& loader, wxWindow* frame, const std::string& frameName) {
    fillForm(loader, frame, frameName);
}
// Every top-level window.
void fillApplicationForms(const TStringLoader& loader);
// fillForm with the loader, when there is one.
void TranslateForm(wxWindow* form, const std::string& formName = {});
// Lets a language change refill all open windows.
void InstallFormFiller(TStringLoader& loader);

}  // namespace quorvel
