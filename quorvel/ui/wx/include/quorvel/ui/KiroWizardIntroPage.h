// The setup wizard's introduction page (page 0): the wizard's texts, the
// welcome text, the edit-mode text and the introduction picture.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxStaticBitmap;

namespace quorvel {

class TWizardIntroPage final : public TKiroWizardPage {
public:
    explicit TWizardIntroPage(TFormKiroWizard& wizard);
    void Enter() override;
    void SetWelcome(const std::string& text);
    // The picture from a file; nothing happens when the file does not
    // exist or is no picture.
    void SetPicture(const std::string& fileName);
    // The edit-mode text, shown only while a logger's setup is changed.
    void ShowEditMode(bool shown);

    wxStaticText* LabelWelcome = nullptr;
    wxStaticText* LabelEditMode = nullptr;
    wxStaticBitmap* IntroImage = nullptr;  // hidden until a picture is given
};

}  // namespace quorvel
