// A wx dialog takes its caption, hints, list items and column captions from
// the authored string files, and keeps what a file cannot fill.
#include "quorvel/frame/TranslatedForms.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

using namespace quorvel;

namespace {

std::string utf8(const wxString& s) { return s.utf8_string(); }

std::string column(wxListCtrl* view, int i) {
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    view->GetColumn(i, item);
    return utf8(item.GetText());
}

struct SelfFilling : wxStaticText, iStringLoaderFillable {
    SelfFilling(wxWindow* parent) : wxStaticText(parent, wxID_ANY, "x", wxDefaultPosition, wxDefaultSize, 0, "lblSelf") {}
    std::string seen;
    void StringLoaderFill(const std::string& group, std::uint8_t) override { seen = group; }
};

}  // namespace

TEST(TranslatedForms, DialogTakesItsTextsFromTheStringFile) {
    wxApp::SetInstance(new wxApp());
    int argc = 1;
    char arg0[] = "quorvel_ui_forms_tests";
    char* argv[] = {arg0, nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv));
    {
        TStringLoader* loader = TStringLoader::Create();
        loader->setLanguageDir(QEL_CLIENT_STRINGS_DIR);
        loader->addProduct("Quorvel", "1.0");
        ASSERT_TRUE(loader->loadLanguages());
        InstallFormFiller(*loader);

        auto* dlg = new wxDialog(nullptr, wxID_ANY, "Demo", wxDefaultPosition, wxDefaultSize,
                                 wxDEFAULT_DIALOG_STYLE, "frmDemo");
        auto* ok = new wxButton(dlg, wxID_OK, "OK", wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "btnOK");
        auto* title = new wxStaticText(dlg, wxID_ANY, "Title", wxDefaultPosition, wxDefaultSize, 0, "lblTitle");
        const wxString english[] = {"One", "Two"};
        auto* list = new wxListBox(dlg, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, english, 0,
                                   wxDefaultValidator, "lstItems");
        auto* view = new wxListCtrl(dlg, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT,
                                    wxDefaultValidator, "lvTables");
        view->AppendColumn("Table");
        view->AppendColumn("Records");
        auto* name = new wxTextCtrl(dlg, wxID_ANY, "name", wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "edtName");
        int changes = 0;
        name->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++changes; });
        auto* self = new SelfFilling(dlg);

        ASSERT_TRUE(loader->setLanguage("German (Germany)"));  // refills open windows
        EXPECT_EQ(utf8(dlg->GetTitle()), "Vorführung");
        EXPECT_EQ(utf8(ok->GetLabel()), "OK");
        ASSERT_NE(ok->GetToolTip(), nullptr);
        EXPECT_EQ(utf8(ok->GetToolTip()->GetTip()), "Änderungen übernehmen");
        EXPECT_EQ(utf8(title->GetLabel()), "Titel");
        ASSERT_EQ(list->GetCount(), 2u);
        EXPECT_EQ(utf8(list->GetString(0)), "Eins");
        EXPECT_EQ(utf8(list->GetString(1)), "Zwei");
        EXPECT_EQ(column(view, 0), "Tabelle");
        EXPECT_EQ(column(view, 1), "Datensätze");
        EXPECT_EQ(utf8(name->GetValue()), "Name");
        EXPECT_EQ(changes, 0) << "filling fires no change handler";
        EXPECT_EQ(self->seen, "frmDemo");

        // French has three column captions for two columns: they stay.
        ASSERT_TRUE(loader->setLanguage("French (France)"));
        EXPECT_EQ(utf8(dlg->GetTitle()), "Démonstration");
        EXPECT_EQ(utf8(list->GetString(0)), "Un");
        EXPECT_EQ(column(view, 0), "Tabelle");
        EXPECT_EQ(column(view, 1), "Datensätze");
        EXPECT_EQ(utf8(ok->GetToolTip()->GetTip()), "Accepter les modifications");

        // The hook can take a control over.
        StringLoaderFillHook = [](wxWindow* w, const std::string&, std::uint8_t, bool& handled) {
            handled = w->GetName() == "lstItems";
        };
        list->Set(2, english);
        TranslateForm(dlg);
        EXPECT_EQ(utf8(list->GetString(0)), "One");
        StringLoaderFillHook = [](wxWindow*, const std::string&, std::uint8_t, bool&) {};

        dlg->Destroy();
        TStringLoader::Free();
    }
    wxEntryCleanup();
}
