#include "quorvel/netmap/ModemDataBaseModel.h"

#include "quorvel/client/StringLoader.h"

namespace quorvel {

namespace {

std::string MdbText(const char* key, const char* english) { return GetTranslatedString(key, "ModemDataBase", english); }

std::string MdbFormat(const std::string& pattern, const std::string& value) {
    std::string out = pattern;
    auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, value);
    return out;
}

}  // namespace

TModemDataBaseModel::TModemDataBaseModel(iModemDataBaseView& view) : FView(view) {
    ModemSettings.OnError = [this](void*, std::int32_t, const std::string& text) { FView.Say(text); };
    ModemSettings.OnAnnounceAccessLevel = [this](void*, std::uint32_t) { UpdateButtons(); };
    ModemSettings.OnModemListAvailable = [this](void*) { ListAvailable(); };
}

void TModemDataBaseModel::Start(TServerConnection* connection, const std::string& modem) {
    editing = false;
    CloseOnUpdate = false;
    currentModem = modem;
    ModemSettings.SetServerConnection(connection);
    ModemSettings.Connect();
}

const TModemInfo* TModemDataBaseModel::SelectedInfo() const {
    const int sel = FView.SelectedRow();
    if (sel < 0 || sel >= ModemSettings.ModemCount()) return nullptr;
    return ModemSettings.Modems(sel);
}

void TModemDataBaseModel::ListAvailable() {
    FRows.clear();
    for (int i = 0; i < ModemSettings.ModemCount(); ++i) {
        const TModemInfo* info = ModemSettings.Modems(i);
        FRows.push_back({info ? info->TypeName() : std::string(), info && info->Custom()});
    }
    // Names come from the list itself: an entry without information keeps its name.
    std::string names = ModemSettings.ModemString();
    for (std::size_t i = 0, start = 0, end; i < FRows.size() && (end = names.find("\r\n", start)) != std::string::npos;
         ++i, start = end + 2)
        FRows[i].name = names.substr(start, end - start);
    int index = ModemSettings.GetIndexOf(currentModem);
    if (index < 0) {
        currentModem = "<default modem>";
        index = ModemSettings.GetIndexOf(currentModem);
    }
    FView.ShowModems(FRows, index);
    ShowSelection();
    if (CloseOnUpdate) FView.CloseOk();
}

void TModemDataBaseModel::ShowSelection() {
    editing = false;
    const int sel = FView.SelectedRow();
    if (sel < 0 || sel >= ModemSettings.ModemCount() || std::size_t(sel) >= FRows.size()) {
        currentModem.clear();
        return;
    }
    const TModemInfo* info = SelectedInfo();
    currentModem = FRows[static_cast<std::size_t>(sel)].name;
    FView.ShowEntry(currentModem, info ? info->Reset() : std::string(), info ? info->Init() : std::string());
    UpdateButtons();
}

void TModemDataBaseModel::UpdateButtons() {
    const TModemInfo* info = SelectedInfo();
    FView.ShowButtons(
        ModemButtonRule(FView.SelectedRow() >= 0, info && info->Custom(), editing, ModemSettings.Accesslevel()));
}

void TModemDataBaseModel::Edited() {
    editing = true;
    UpdateButtons();
}

void TModemDataBaseModel::Select() {
    if (editing &&
        FView.Ask(MdbText("STR_SaveChanges", "Save modem changes?"), MdbText("STR_ModemDatabase", "Modem Database")))
        Save();
    ShowSelection();
}

void TModemDataBaseModel::Save() {
    ModemSettings.ChangeModem(FView.EditedName(), FView.EditedReset(), FView.EditedInit());
}

void TModemDataBaseModel::Ok() {
    if (!editing) {
        FView.CloseOk();
        return;
    }
    if (FView.Ask(MdbText("STR_SaveChanges", "Save modem changes?"), MdbText("STR_ModemDatabase", "Modem Database"))) {
        CloseOnUpdate = true;
        Save();
    } else {
        FView.CloseOk();
    }
}

void TModemDataBaseModel::CancelEdits() {
    editing = false;
    ShowSelection();
}

void TModemDataBaseModel::New() {
    std::string name = ProposeNewModemName(ModemSettings, MdbText("STR_NewModem", "New Modem"));
    const std::string caption = MdbText("STR_NewModem", "New Modem");
    const std::string prompt = MdbText("STR_EnterName", "Enter a name for the new modem.");
    while (FView.AskNewName(caption, prompt, name)) {
        if (ModemSettings.GetIndexOf(name) < 0) {
            currentModem = name;
            ModemSettings.AddModem(name, FView.EditedReset(), FView.EditedInit());
            return;
        }
        FView.Say(MdbFormat(MdbText("STR_AlreadyUsed", "%s is already used."), name) + "\n" +
                  MdbText("STR_DifferentName", "Please choose a different name."));
    }
}

void TModemDataBaseModel::Delete() {
    const std::string name = FView.EditedName();
    if (FView.Ask(MdbFormat(MdbText("STR_Delete", "Are you sure you wish to delete %s?"), name),
                  MdbText("STR_ModemDatabase", "Modem Database")))
        ModemSettings.DeleteModem(name);
}

}  // namespace quorvel
