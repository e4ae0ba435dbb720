// The client end of a data-broker session: the server's store of the tables
// collected from one device, or a broker named by its identifier.
#pragma once

#include "quorvel/client/ProxyReplyKinds.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// Raised when a data broker cannot be created.
class EOrvaneDataBroker : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// X(name, kind, reply type), in handler slot order; 0 for the handlers no
// reply is routed to.
#define QEL_BROKER_REPLIES(X)                                 \
    X(TableDefinitionsEnumerateNotification, DEFMSG, 401)     \
    X(TableDefinitionGetAck, DEFMSG, 404)                     \
    X(ExtendedTableDefinitionGetAck, DEFMSG, 431)             \
    X(DataAdviseStartAck, DEFMSG, 406)                        \
    X(DataAdviseStartAckEx, DEFMSG, 439)                      \
    X(DataAdviseNotification, DEFMSG, 407)                    \
    X(FormattedDataAdviseStartAck, DEFMSG, 434)               \
    X(FormattedDataAdviseNotification, TRANSMSG, 435)         \
    X(FormattedDataAdviseStoppedNotification, DEF, 437)       \
    X(DataQueryAck, DEFMSG, 410)                              \
    X(DataQueryReturnRecords, DEFMSG, 411)                    \
    X(GetTableDataIndexAck, DEFMSG, 414)                      \
    X(TableResizeAck, DEF, 416)                               \
    X(MetaDataEnumerateNotification, DEFMSG, 418)             \
    X(MetaDataSetAck, DEF, 424)                               \
    X(MetaDataGetAck, DEFMSG, 0)                              \
    X(MetaDataDeleteAck, DEF, 0)                              \
    X(DataBrokerException, TRANSMSG, 427)                     \
    X(StatisticsResetAck, DEF, 429)

// Session closure and message rejection are left to derived classes
// (doSessionClosed and doMessageRejected stay abstract).
class TQelDataBrokerProxy : public TQelProxy {
public:
    // The broker holding a device's collected data (transaction 0).
    TQelDataBrokerProxy(TQelOrvaneProxy* serverProxy, std::u16string_view deviceName);
    // A broker by its identifier (transaction 1).
    TQelDataBrokerProxy(TQelOrvaneProxy* serverProxy, std::uint32_t brokerId);

    // Creation through the class type: T derives from this proxy and
    // inherits its constructors.
    template <class T>
    static T* CreateActiveDataBroker(TQelOrvaneProxy* serverProxy, std::u16string_view deviceName) {
        return new T(serverProxy, deviceName);
    }
    template <class T>
    static T* CreateDataBroker(TQelOrvaneProxy* serverProxy, std::uint32_t brokerId) {
        return new T(serverProxy, brokerId);
    }

#define QEL_DECLARE_EVENT(Name, Kind, Type) QEL_EVT_##Kind On##Name;
    QEL_BROKER_REPLIES(QEL_DECLARE_EVENT)
#undef QEL_DECLARE_EVENT

    bool onMessage(TQelMsg* msg) override;
    void doQueryServerResponse(const std::u16string&, const std::u16string&) override {}
#define QEL_DECLARE_HANDLER(Name, Kind, Type) virtual void do##Name(QEL_PRM_##Kind);
    QEL_BROKER_REPLIES(QEL_DECLARE_HANDLER)
#undef QEL_DECLARE_HANDLER

    // Columns, fragments: the caller's stream, every byte, no count.
    void TableDefinitionsEnumerateCmd(std::uint32_t transNum, bool sendTempTables);
    void TableDefinitionsStopCmd(std::uint32_t transNum);
    void TableDefinitionGetCmd(std::uint32_t transNum, std::u16string_view tableName);
    void ExtendedTableDefinitionGetCmd(std::uint32_t transNum, std::u16string_view tableName);
    void DataAdviseStartCmd(std::uint32_t transNum, std::u16string_view tableName,
                            const TQelStream& columns, std::uint32_t maxRecs, std::uint32_t orderOpt,
                            bool doTranslation, std::uint32_t startOpt, std::uint32_t fileMarkNum,
                            std::uint32_t recNum, std::int64_t begDate, bool sendDescription,
                            bool sendExAck);
    void DataAdviseContinueStopCmd(std::uint32_t transNum, bool abort);
    void FormattedDataAdviseStartCmd(std::uint32_t transNum, std::u16string_view tableName,
                                     const TQelStream& columns, std::uint32_t maxRecs,
                                     std::uint32_t orderOpt, std::uint32_t startOpt,
                                     std::uint32_t fileMarkNum, std::uint32_t recNum,
                                     std::int64_t begDate, std::uint32_t formatOpt,
                                     std::uint32_t offset, std::u16string_view reportedStationName,
                                     std::u16string_view reportedTableName,
                                     std::uint32_t formatOptFlag);
    void FormattedDataAdviseContinueStopCmd(std::uint32_t transNum, bool abort);
    void DataQueryCmd(std::uint32_t transNum, std::u16string_view tableName, std::uint32_t maxRecs,
                      bool doTranslation, std::uint32_t queryOption, std::uint32_t numSelectors,
                      const TQelStream& columns, std::uint32_t beginFileMarkNum,
                      std::uint32_t beginRecNum, std::uint32_t endFileMarkNum,
                      std::uint32_t endRecNum, std::int64_t begStamp, std::int64_t endStamp);
    void DataQueryContinueCmd(std::uint32_t transNum, bool abort);
    void getTableDataIndexCmd(std::uint32_t transNum, std::u16string_view tableName);
    void TableResizeCmd(std::uint32_t transNum, std::u16string_view tableName,
                        std::uint32_t newSize);
    void StatisticsResetCmd(std::uint32_t transNum, std::u16string_view tableName);
    void MetaDataEnumerateCmd(std::uint32_t transNum);
    void MetaDataEnumerateStopCmd(std::uint32_t transNum);
    void MetaDataSetStartCmd(std::uint32_t transNum, std::uint32_t tagId);
    void MetaDataSetSendCmd(std::uint32_t transNum, bool isLast, const TQelStream& fragment);
};

}  // namespace quorvel
