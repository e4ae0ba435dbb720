// One run of the setup wizard against the network map: the logger's path
// as it was at the start, applying the pages' path through the network-map
// manipulator, landing when the manipulator reports completion (201), and
// what a close keeps or undoes (Finish, Cancel, a fallen access level, a
// lost server connection). Plain C++; the form fills the path and is told
// when to land or close.
#pragma once

#include "quorvel/netmap/NetMapManipulator.h"
#include "quorvel/ui/SetupWizard.h"
#include "quorvel/ui/WizardSettings.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quorvel {

// Whether the connection pages may be edited: not when the logger's
// settings exist with an access level below 4000.
bool ConnectionPagesEditable(bool settingsExist, std::uint32_t settingsLevel);
// The access check of edit mode: the logger's settings at 3000 or more, or,
// without settings, the map's level at 4000 or more.
bool WizardAccessPasses(bool settingsExist, std::uint32_t settingsLevel, std::uint32_t mapLevel);
// "Your Security level has changed. The wizard will be closed." ...
std::string SecurityClosedText();
// "Your connection to the server has been lost." ...
std::string ConnectionLostText();

class TDevSettings;

// The logger's collect areas as its device settings report them.
std::vector<TReportedArea> ReportedAreas(const TDevSettings& settings);
// Pages 22 and 23 from the logger's settings 5 and 67 (marked in edit mode).
void FillScheduleFromSettings(TWizardControls& controls, const TDevSettings& settings, bool editMode);
// Finish: the data files of the areas the settings still hold and the
// schedule written into the logger's settings, then applied. Nothing is
// written without the scheduled collection or without the settings;
// returns whether anything was written.
bool saveCollectionSettings(TDevSettings* settings, const TWizardAreas& areas, const TWizardControls& controls,
                            bool includeSchedColl);

class TWizardMapEdit : public iObserver {
public:
    TWizardMapEdit(TNetMapManipulator& manipulator, TQelNetworkMap& map);
    ~TWizardMapEdit() override;
    TWizardMapEdit(const TWizardMapEdit&) = delete;
    TWizardMapEdit& operator=(const TWizardMapEdit&) = delete;

    TComPathTask Task = TComPathTask::cpAdd;
    std::string FStationName;         // the name being set up
    std::string originalStationName;  // the logger's name in the map
    TComPath StartComPath;
    bool stationApplied = false;
    TWizardCloseAction KiroCloseAction = TWizardCloseAction::WCANone;

    // Writes the pages into the manipulator's path.
    std::function<void(TComPath& path)> FillComPath;
    // The apply of this run finished (land on JumpPage).
    std::function<void()> OnApplied;
    // Finish applied first: save the collection settings and clock offset,
    // then close.
    std::function<void()> OnFinishApplied;
    std::function<void(bool enabled)> EnableForm;

    // Start of a run: observes the manipulator and the map (deferred apply,
    // batch mode), loads the logger's path and keeps its copy. Returns the
    // path the pages are filled from.
    const TComPath& Begin(TComPathTask task, const std::string& loggerName);
    // Writes the pages into the path and applies it; false when the
    // manipulator refused at once (the page stays).
    bool ApplyNewConnection();
    // The close: what stays and what is undone. connectionUp: the server
    // connection is up (with it down nothing is undone). Returns the name
    // the owner is told.
    std::string Close(bool connectionUp);
    // Whether the logger is in the map now.
    bool InMap() const;
    // Whether the close writes the logger's wizard ini file: Finish, and
    // Cancel or a fallen access level on a change.
    bool CloseWritesLoggerIni() const;

    void ObserverNotify(void* Sender, std::uint32_t code, std::intptr_t tag) override;
    TObsMessages GetSubscribedMessages() override;

private:
    void Unobserve();
    TNetMapManipulator& FNmm;
    TQelNetworkMap& FMap;
    bool FObserving = false;
    bool FApplying = false;       // an apply of this run waits for completion
    bool FAppliedAtOnce = false;  // its completion came inside EndUpdate
};

}  // namespace quorvel
