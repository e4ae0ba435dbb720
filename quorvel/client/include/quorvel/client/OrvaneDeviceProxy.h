// The client end of a device session: one method per device command, one
// virtual handler per kind of reply whose default fires the matching event.
#pragma once

#include "quorvel/client/ProxyReplyKinds.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The replies of a device session, in handler slot order: X(name, kind,
// reply type). The handler is do<name>, the event On<name>.
#define QEL_DEVICE_REPLIES(X)                                         \
    X(SettingsEnumerateNotification, TRANSMSG, 305)                   \
    X(SettingsEnumerateStatusNotification, TRANSMSG, 1007)            \
    X(SettingsEnumerateStoppedNotification, DEF, 309)                 \
    X(SettingsEnumerateOverrideNotification, TRANSMSG, 306)           \
    X(SettingsEnumerateOverrideStopNotification, TRANS, 307)          \
    X(SetSettingsAck, TRANSMSG, 231)                                  \
    X(OverrideSettingsStartAck, DEFMSG, 288)                          \
    X(ManageCommResourceStartAck, TRANS, 357)                         \
    X(ManageCommResourceStoppedNotification, DEF, 359)                \
    X(ConnectionManagementStartAck, DEFMSG, 278)                      \
    X(ConnectionManagementStatusNotification, TRANSMSG, 274)          \
    X(ClockCheckAck, DEFMSG, 256)                                     \
    X(ClockSetAck, DEFMSG, 208)                                       \
    X(ClockSetStopAck, DEF, 362)                                      \
    X(ProgFileSendAck, DEF, 233)                                      \
    X(ProgFileSendExtendedStatusNotification, DEF, 385)               \
    X(ProgFileSendStatusNotification, DEFMSG, 234)                    \
    X(ProgFileAssociateStartAck, DEF, 336)                            \
    X(ProgFileAssociateSendAck, DEF, 338)                             \
    X(ProgFileReceiveAck, DEFMSG, 236)                                \
    X(GetLoggerTableDefinitionsAck, DEF, 253)                         \
    X(CollectScheduleResetAck, DEF, 353)                              \
    X(ManualPollAck, DEFSKIP, 254)                                    \
    X(ManualPollStatusNotification, I4TRANSMSG, 1009)                 \
    X(LoggerQueryStatusNotification, DEFMSG, 311)                     \
    X(LoggerQueryStoppedNotification, DEF, 313)                       \
    X(ManualQueryAck, DEFMSG, 247)                                    \
    X(SetVariableAck, DEF, 277)                                       \
    X(GetVariableAck, DEFMSG, 1011)                                   \
    X(TogglePortOrFlagAck, DEFMSG, 340)                               \
    X(LowLevelLogAdviseNotification, TRANSMSG, 249)                   \
    X(HoleAdviseStartAck, TRANS, 349)                                 \
    X(HoleAdviseNotification, TRANSMSG, 258)                          \
    X(HoleAdviseStoppedNotification, DEF, 279)                        \
    X(TerminalEmulationStartAck, DEF, 269)                            \
    X(TerminalEmulationSendAck, DEF, 284)                             \
    X(TerminalEmulationReceiveNotification, TRANSMSG, 271)            \
    X(FilesEnumerateAck, DEFMSG, 291)                                 \
    X(FileSendAck, DEF, 293)                                          \
    X(FileSendStatusNotification, DEFMSG, 294)                        \
    X(FileReceiveAck, DEFMSG, 296)                                    \
    X(FileControlAck, DEF, 387)                                       \
    X(FileDeleteAck, DEF, 299)                                        \
    X(FileAttributesChangeAck, DEF, 301)                              \
    X(DiskFormatAck, DEF, 303)                                        \
    X(CollectAreasEnumerateAddedNotification, TRANSMSG, 315)          \
    X(CollectAreasEnumerateDeletedNotification, TRANSMSG, 316)        \
    X(CollectAreasEnumerateStoppedNotification, DEF, 318)             \
    X(CollectAreaSettingsEnumerateNotification, TRANSMSG, 320)        \
    X(CollectAreaSettingsEnumerateStoppedNotification, DEF, 322)      \
    X(CollectAreaSettingsSetAck, DEFMSG, 325)                         \
    X(InputLocationsAreaCreateAck, DEFMSG, 327)                       \
    X(FinalStorageAreaCreateAck, DEFMSG, 329)                         \
    X(CollectAreaDeleteAck, DEF, 331)                                 \
    X(SelectiveManualPollAck, DEFSKIP, 334)                           \
    X(SelectiveManualPollStatusNotification, I4TRANSMSG, 1008)        \
    X(TablesEnumerateTableAddedNotification, TRANSMSG, 344)           \
    X(TablesEnumerateTableDeletedNotification, TRANSMSG, 345)         \
    X(TablesEnumerateTableEnabledNotification, TRANSMSG, 346)         \
    X(TablesEnumerateStartAck, TRANS, 342)                            \
    X(TablesEnumerateAreasNotification, TRANSMSG, 347)                \
    X(TablesEnumerateStoppedNotification, DEF, 343)                   \
    X(HolesDeleteAck, DEF, 351)                                       \
    X(TableResetAck, DEF, 355)                                        \
    X(CollectAreaResetAck, DEF, 389)                                  \
    X(TableAreaCloneAck, DEFMSG, 391)                                 \
    X(DeviceAnnounceAccessLevel, ANN, 392)                            \
    X(IdentifyAck, DEFMSG, 1002)                                      \
    X(IdentifyLoggerProtocolStatusNotification, DEF, 1004)            \
    X(IdentifyLoggerProtocolStoppedNotification, DEFMSG, 1006)        \
    X(FindTrellanNeighboursStartAck, TRANS, 1013)                     \
    X(FindTrellanNeighboursStoppedNotification, DEF, 1015)            \
    X(DataMonitorStartAck, DEFMSG, 1017)                              \
    X(DataMonitorNotification, TRANSMSG, 1018)                        \
    X(DataMonitorStopNotification, DEF, 1020)                         \
    X(RFQualityTestAck, DEFMSG, 239)                                  \
    X(GetLinkWFMsgsAck, TRANSMSG, 1028)                               \
    X(DumpClassicLoggerStatisticsAck, DEFMSG, 1043)                   \
    X(ChangeClassicLoggerStatAck, DEF, 1045)                          \
    X(ResetLinkTimeRemainingAck, DEF, 1050)                           \
    X(ClassicSendAAck, DEF, 1052)                                     \
    X(MonitorPoolStartAck, TRANS, 1054)                               \
    X(MonitorPoolStatusNotification, TRANSMSG, 1055)                  \
    X(MonitorPoolDecisionNotification, TRANSMSG, 1056)                \
    X(MonitorPoolStoppedNotification, DEF, 1058)                      \
    X(GetProgramStatisticsAck, DEFMSG, 1031)

// Device commands whose body is the transaction number alone.
#define QEL_DEVICE_TRANS_COMMANDS(X)              \
    X(SettingsEnumerateStopCmd, 308)              \
    X(OverrideSettingsStopCmd, 289)               \
    X(ManageCommResourceStopCmd, 358)             \
    X(ConnectionManagementStopCmd, 275)           \
    X(ClockCheckCmd, 255)                         \
    X(ClockCheckStopCmd, 360)                     \
    X(ClockSetStopCmd, 361)                       \
    X(ProgramFileSendAbortCmd, 1029)              \
    X(ManualPollStopCmd, 367)                     \
    X(LoggerQueryStopCmd, 312)                    \
    X(LowLevelLogAdviseContinueCmd, 250)          \
    X(LowLevelLogAdviseStopCmd, 251)              \
    X(HoleAdviseContinueCmd, 259)                 \
    X(HoleAdviseStopCmd, 260)                     \
    X(TerminalEmulationStopCmd, 272)              \
    X(FilesEnumerateCmd, 290)                     \
    X(CollectAreasEnumerateStartCmd, 314)         \
    X(CollectAreasEnumerateStopCmd, 317)          \
    X(CollectAreaSettingsEnumerateStopCmd, 321)   \
    X(SelectiveManualPollStopCmd, 333)            \
    X(TablesEnumerateStartCmd, 341)               \
    X(TablesEnumerateStopCmd, 348)                \
    X(IdentifyLoggerProtocolStopCmd, 1005)        \
    X(FindTrellanNeighboursStartCmd, 1012)        \
    X(FindTrellanNeighboursStopCmd, 1014)         \
    X(DataMonitorStopCmd, 1019)                   \
    X(GetLinkWFMsgsCmd, 1027)                     \
    X(ResetLineTimeRemainingCmd, 1049)            \
    X(MonitorPoolStopCmd, 1057)

class TQelOrvaneDeviceProxy : public TQelProxy {
public:
    // A device session by the device's network-map name. Raises
    // ELgrDeviceProxy when serverProxy is absent or not connected; otherwise
    // opens a session on its router and asks for the device through it. An
    // unknown device shows as a session closed notification.
    TQelOrvaneDeviceProxy(TQelOrvaneProxy* serverProxy, std::u16string_view devName,
                          TOvsDevType devType);
    // A device session by the device's object identifier; DevName stays empty.
    TQelOrvaneDeviceProxy(TQelOrvaneProxy* serverProxy, std::uint32_t transNum,
                          std::uint32_t DevObjID, TOvsDevType devType);

    TOvsDevType DevType;
    std::u16string DevName;

    // ---- events -------------------------------------------------------------
    TSessionClosedEvent OnSessionClosedNotification;
    TMessageRejectedEvent OnMessageRejectedNotification;
    TServerNotifyEvent OnMessageNotHandledNotification;  // nothing fires it
    TQueryServerResponseEvent OnQueryServerResponse;
#define QEL_DECLARE_EVENT(Name, Kind, Type) QEL_EVT_##Kind On##Name;
    QEL_DEVICE_REPLIES(QEL_DECLARE_EVENT)
#undef QEL_DECLARE_EVENT

    // ---- handlers -----------------------------------------------------------
    bool onMessage(TQelMsg* msg) override;
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
    void doQueryServerResponse(const std::u16string& serverName,
                               const std::u16string& releaseVersion) override;
#define QEL_DECLARE_HANDLER(Name, Kind, Type) virtual void do##Name(QEL_PRM_##Kind);
    QEL_DEVICE_REPLIES(QEL_DECLARE_HANDLER)
#undef QEL_DECLARE_HANDLER

    // ---- commands -----------------------------------------------------------
    void SettingsEnumerateStartCmd(std::uint32_t transNum, bool sendOverrides, bool SendStatus);
    void SetSettingsCmd(std::uint32_t transNum, const TQelStream& settings);
    void OverrideSettingsStartCmd(std::uint32_t transNum, const TQelStream& settings);
    void ManageCommResourceStartCmd(std::uint32_t transNum, std::uint32_t priority);
    void ConnectionManagementStartCmd(std::uint32_t transNum, std::uint32_t priority, bool keepOpen,
                                      bool forceOpen);
    // LgrTime 0 sends no time.
    void ClockSetCmd(std::uint32_t transNum, std::int64_t LgrTime);
    void ProgramFileSendCmd(std::uint32_t transNum, bool isLastFrag, const TQelStream& frag,
                            bool abort, std::string_view progName, std::uint8_t compileOpts,
                            bool extended);
    void ProgramFileAssociateStartCmd(std::uint32_t transNum, std::string_view progFile,
                                      bool onlyForLabels);
    void ProgramFileAssociateSendCmd(std::uint32_t transNum, bool isLastFrag, const TQelStream& frag);
    void ProgramFileReceiveCmd(std::uint32_t transNum, bool useCache, std::uint32_t maxChunkSize);
    void ProgramFileReceiveContinueCmd(std::uint32_t transNum, bool abort);
    void GetLoggerTableDefinitionsCmd(std::uint32_t transNum, std::uint32_t action);
    void CollectScheduleResetCmd(std::uint32_t transNum, bool startNow);
    void ManualPollCmd(std::uint32_t transNum, bool sendStatus);
    void LoggerQueryStartCmd(std::uint32_t transNum, std::u16string_view tableName,
                             std::uint32_t queryMode, std::int64_t beginDate, std::int64_t endDate,
                             std::uint32_t numRecs, std::uint32_t beginRecNum,
                             std::uint32_t endRecNum, bool useTable);
    void ManualQueryCmd(std::uint32_t transNum, std::uint32_t queryMode,
                        std::u16string_view tableName, const TQelStream& rest);
    void SetvariableCmd(std::uint32_t transNum, std::u16string_view tableName,
                        std::u16string_view colName, std::uint32_t dataType,
                        const TQelStream& IdxValues);
    // arrayIndex: comma-separated subscripts; a piece that is no integer
    // counts as 1.
    void GetVariableCmd(std::uint32_t transNum, std::u16string_view tableName,
                        std::u16string_view colName, std::string_view arrayIndex,
                        std::uint32_t swath);
    void TogglePortOrFlagCmd(std::uint32_t transNum, std::u16string_view column,
                             std::uint32_t arrayIndex);
    void LowLevelLogAdviseStartCmd(std::uint32_t transNum, std::uint32_t maxRecs,
                                   std::uint32_t backUpCnt, bool sendAtEnd);
    void HoleAdviseStartCmd(std::uint32_t transNum, std::uint32_t maxRecs);
    // baudRate -1 sends no rate.
    void TerminalEmulationStartCmd(std::uint32_t transNum, std::int32_t baudRate);
    void TerminalEmulationSendCmd(std::uint32_t transNum, std::string_view bytes);
    void FileSendCmd(std::uint32_t transNum, bool abort, const TQelStream& Fragment, bool isLast,
                     std::string_view device, std::string_view FileName, bool runProgNow,
                     bool RunProgOnPowerup);
    void FileReceiveCmd(std::uint32_t transNum, std::string_view fileName,
                        std::uint32_t MaxChunkSize);
    void FileReceiveContinueCmd(std::uint32_t transNum, bool abort);
    void FileDeleteCmd(std::uint32_t transNum, std::string_view device, std::string_view fileName);
    // argument2 is sent only when not empty.
    void FileControlCmd(std::uint32_t transNum, std::uint32_t command, std::string_view argument,
                        std::string_view argument2);
    void FileAttributesChangeCmd(std::uint32_t transNum, std::string_view device,
                                 std::string_view fileName, const TQelStream& attributes);
    void DiskFormatCmd(std::uint32_t transNum, std::string_view deviceName);
    void CollectAreaSettingsEnumerateStartCmd(std::uint32_t transNum, std::u16string_view AreaName);
    void CollectAreaSettingsSetCmd(std::uint32_t transNum, std::u16string_view AreaName,
                                   const TQelStream& settings);
    void InputLocationsAreaCreateCmd(std::uint32_t transNum, std::u16string_view AreaName,
                                     bool permanent, const TQelStream& identifiers,
                                     bool uniqueName);
    void FinalStorageAreaCreateCmd(std::uint32_t transNum, std::u16string_view AreaName,
                                   std::uint32_t fsArea, bool permanent, bool uniqueName);
    void CollectAreaDeleteCmd(std::uint32_t transNum, std::u16string_view AreaName);
    void CollectAreaResetCmd(std::uint32_t transNum, std::u16string_view AreaName);
    void SelectiveManualPollCmd(std::uint32_t transNum, std::u16string_view AreaName,
                                std::uint32_t priority, bool sendStatus);
    void TableResetCmd(std::uint32_t transNum, std::u16string_view TableName);
    void TableAreaCloneCmd(std::uint32_t transNum, std::u16string_view sourceName,
                           std::u16string_view cloneName, bool permenant, bool cloneData);
    void TableAreaCloneExCmd(std::uint32_t transNum, std::u16string_view sourceName,
                             std::u16string_view cloneName, bool permenant,
                             const TQelStream& fields, std::uint32_t numFields,
                             std::uint32_t startOpt, std::uint32_t fileMark, std::uint32_t recNum,
                             std::int64_t startDate);
    void HolesDeleteCmd(std::uint32_t transNum, std::uint32_t deleteMode,
                        std::u16string_view tableName);
    void IdentifyCmd(std::uint32_t transNum, std::string_view StationName);
    void IdentifyLoggerProtocolCmd(std::uint32_t transNum);
    void DataMonitorStartCmd(std::uint32_t transNum, std::u16string_view tableName, bool translate);
    void RFQualityTestCmd(std::uint32_t transNum, const std::vector<std::uint8_t>& repeaterList);
    void DumpClassicLoggerStatisticsCmd(std::uint32_t transNum, char starMode);
    void ChangeClassicLoggerStatCmd(std::uint32_t transNum, char starMode, std::uint32_t window,
                                    std::string_view value);
    void ClassicSendACmd(std::uint32_t transNum, bool doReset);
    void MonitorPoolStartCmd(std::uint32_t transNum, std::uint32_t historyInterval);
    void GetProgramStatisticsCmd(std::uint32_t transNum, bool useCachedInfo);
#define QEL_DECLARE_TRANS_COMMAND(Name, Type) void Name(std::uint32_t transNum);
    QEL_DEVICE_TRANS_COMMANDS(QEL_DECLARE_TRANS_COMMAND)
#undef QEL_DECLARE_TRANS_COMMAND

private:
    void checkServer(TQelOrvaneProxy* serverProxy);
};

}  // namespace quorvel
