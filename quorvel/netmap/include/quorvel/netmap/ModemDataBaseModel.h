// The modem-database window's logic without widgets: its modem-settings
// client with its events, the entry shown and whether it has unsaved edits,
// the buttons the access level allows, the questions before a save, an add
// and a delete, and the pick of a modem. The window (TFormModemDataBase in
// quorvel/netmap/wx) implements iModemDataBaseView.
#pragma once

#include "quorvel/netmap/ModemSettings.h"

#include <string>
#include <vector>

namespace quorvel {

class TServerConnection;

// One row of the modem list: custom entries are drawn in their own colour.
struct TModemRow {
    std::string name;
    bool custom = false;
};

class iModemDataBaseView {
public:
    virtual ~iModemDataBaseView() = default;
    // The list and its selected row (-1: none), set without a click event.
    virtual void ShowModems(const std::vector<TModemRow>& rows, int selected) = 0;
    // The row selected in the list now (-1: none).
    virtual int SelectedRow() const = 0;
    // The entry's name, reset and initialisation strings, set without
    // change events.
    virtual void ShowEntry(const std::string& name, const std::string& reset, const std::string& init) = 0;
    // The name, reset and initialisation strings as edited.
    virtual std::string EditedName() const = 0;
    virtual std::string EditedReset() const = 0;
    virtual std::string EditedInit() const = 0;
    virtual void ShowButtons(const TModemButtons& buttons) = 0;
    // A Yes/No question with its caption; true for Yes.
    virtual bool Ask(const std::string& text, const std::string& caption) = 0;
    // Asks for a name, value holding the proposal; false when cancelled.
    virtual bool AskNewName(const std::string& caption, const std::string& prompt, std::string& value) = 0;
    virtual void Say(const std::string& text) = 0;
    // The window closes with OK.
    virtual void CloseOk() = 0;
};

class TModemDataBaseModel {
public:
    explicit TModemDataBaseModel(iModemDataBaseView& view);
    TModemDataBaseModel(const TModemDataBaseModel&) = delete;
    TModemDataBaseModel& operator=(const TModemDataBaseModel&) = delete;

    TModemSettings ModemSettings;

    // Close with OK once the reloaded list arrives (OK pressed while editing).
    bool CloseOnUpdate = false;
    // The shown entry has unsaved edits.
    bool editing = false;
    // The picked modem.
    std::string currentModem;

    // Connects the client, whose logon loads the database; modem is picked
    // when listed, else "<default modem>".
    void Start(TServerConnection* connection, const std::string& modem);
    // Another row was chosen: unsaved edits are saved when the user says so.
    void Select();
    // An edit changed.
    void Edited();
    // Sends the shown entry's strings; the list reloads when the server
    // reports the change.
    void Save();
    // OK: with unsaved edits, asks whether to save them, and then waits for
    // the reloaded list before closing.
    void Ok();
    // Drops the edits: the stored strings are shown again.
    void CancelEdits();
    // Adds a custom entry under a name the user gives (not one listed).
    void New();
    // Deletes the shown entry when the user confirms.
    void Delete();
    // Sets the buttons by the selection, the edits and the access level.
    void UpdateButtons();

private:
    void ListAvailable();
    void ShowSelection();
    const TModemInfo* SelectedInfo() const;

    iModemDataBaseView& FView;
    std::vector<TModemRow> FRows;
};

}  // namespace quorvel
