#include "quorvel/ui/KiroWizardIntroPage.h"

#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <filesystem>

#include <wx/button.h>
#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace quorvel {

using kiro_wizard_view::Label;

TWizardIntroPage::TWizardIntroPage(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "Introduction") {
    wxSizer* s = Box();
    Label(this, s,
          "The KiroSetup wizard will guide you through the process of setting up your datalogger.  Follow "
          "the instructions given and use the Previous and Next buttons below to navigate through the wizard.");
    Label(this, s, "Click Next to continue.");
    LabelWelcome = Label(this, s, "Welcome to Tesklin.");
    LabelEditMode = Label(this, s,
                          "You are currently in Edit mode.  To jump to a specific screen, click the "
                          "progress headings to the left.");
    LabelEditMode->SetName("LabelEditMode");
    IntroImage = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap);
    IntroImage->SetName("IntroImage");
    IntroImage->Hide();
    s->Add(IntroImage, 0, wxALL, 4);
    wizard.LabelWelcome = LabelWelcome;
    wizard.LabelEditMode = LabelEditMode;
    wizard.IntroImage = IntroImage;
}

void TWizardIntroPage::Enter() { Wizard.BtnNext->SetFocus(); }

void TWizardIntroPage::SetWelcome(const std::string& text) {
    // Wrapped like the page's other texts, so a long welcome stays whole.
    LabelWelcome->SetLabel(W(text));
    LabelWelcome->Wrap(440);
    if (wxSizer* sizer = LabelWelcome->GetContainingSizer()) sizer->Layout();
}

void TWizardIntroPage::SetPicture(const std::string& fileName) {
    std::error_code ec;
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
    wxLogNull quiet;  // a file that is no picture changes nothing, without a message
    wxImage image;
    if (!image.LoadFile(W(fileName)) || !image.IsOk()) return;
    IntroImage->SetBitmap(wxBitmap(image));
    IntroImage->Show();
    Layout();
}

void TWizardIntroPage::ShowEditMode(bool shown) {
    LabelEditMode->Show(shown);
    LabelEditMode->GetContainingSizer()->Layout();
}

}  // namespace quorvel
