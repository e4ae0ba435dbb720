#include "quorvel/client/OrvaneBrokerProxy.h"

#include "../core/ProxyWire.h"
#include "qel/platform/codepage.h"

namespace quorvel {

using namespace wire;


TQelDataBrokerProxy::TQelDataBrokerProxy(TQelOrvaneProxy* serverProxy,
                                         std::u16string_view deviceName) {
    const std::string name = qel::platform::codepage::utf16_to_utf8(deviceName);
    if (!serverProxy)
        throw EOrvaneDataBroker("Failed to create the data broker for " + name +
                                ". The server proxy is nil!");
    if (!serverProxy->isConnected())
        throw EOrvaneDataBroker("Failed to create the data broker for " + name +
                                ". The server proxy is not connected.");
    openSession(serverProxy->Router());
    serverProxy->OpenActiveDataBrokerSessionCmd(0, deviceName, SessionNumber());
}

TQelDataBrokerProxy::TQelDataBrokerProxy(TQelOrvaneProxy* serverProxy, std::uint32_t brokerId) {
    if (!serverProxy)
        throw EOrvaneDataBroker("Failed to create the data broker.The primary server proxy is nil!");
    if (!serverProxy->isConnected())
        throw EOrvaneDataBroker(
            "Failed to create the data broker. The primary server proxy is not connected.");
    openSession(serverProxy->Router());
    serverProxy->OpenDataBrokerSessionCmd(1, brokerId, SessionNumber());
}

#define QEL_PROXY_CLASS TQelDataBrokerProxy
QEL_BROKER_REPLIES(QEL_PROXY_DEFINE_HANDLER)
#undef QEL_PROXY_CLASS

bool TQelDataBrokerProxy::onMessage(TQelMsg* msg) {
    const std::uint32_t type = msg->msgType;
    // Type 0 marks the handlers no reply is routed to.
    QEL_BROKER_REPLIES(QEL_PROXY_DISPATCH_IF)
    if (type == 438) {  // access level announcement: passed over
        msg->SetPosition(msg->Size());
        return true;
    }
    return TQelProxy::onMessage(msg);
}

void TQelDataBrokerProxy::TableDefinitionsEnumerateCmd(std::uint32_t transNum, bool sendTempTables) {
    sendMsg(build(400, U31{transNum}, B1{sendTempTables}));
}

void TQelDataBrokerProxy::TableDefinitionsStopCmd(std::uint32_t transNum) {
    sendMsg(build(402, U31{transNum}));
}

void TQelDataBrokerProxy::TableDefinitionGetCmd(std::uint32_t transNum,
                                                std::u16string_view tableName) {
    sendMsg(build(403, U31{transNum}, Uni{tableName}));
}

void TQelDataBrokerProxy::ExtendedTableDefinitionGetCmd(std::uint32_t transNum,
                                                        std::u16string_view tableName) {
    sendMsg(build(430, U31{transNum}, Uni{tableName}));
}

void TQelDataBrokerProxy::DataAdviseStartCmd(std::uint32_t transNum, std::u16string_view tableName,
                                             const TQelStream& columns, std::uint32_t maxRecs,
                                             std::uint32_t orderOpt, bool doTranslation,
                                             std::uint32_t startOpt, std::uint32_t fileMarkNum,
                                             std::uint32_t recNum, std::int64_t begDate,
                                             bool sendDescription, bool sendExAck) {
    sendMsg(build(405, U31{transNum}, Uni{tableName}, Raw{columns}, U31{maxRecs}, U31{orderOpt},
                  B1{doTranslation}, U31{startOpt}, U31{fileMarkNum}, U31{recNum}, I8{begDate},
                  B1{sendDescription}, B1{sendExAck}));
}

void TQelDataBrokerProxy::DataAdviseContinueStopCmd(std::uint32_t transNum, bool abort) {
    sendMsg(build(408, U31{transNum}, B1{abort}));
}

void TQelDataBrokerProxy::FormattedDataAdviseStartCmd(
    std::uint32_t transNum, std::u16string_view tableName, const TQelStream& columns,
    std::uint32_t maxRecs, std::uint32_t orderOpt, std::uint32_t startOpt,
    std::uint32_t fileMarkNum, std::uint32_t recNum, std::int64_t begDate, std::uint32_t formatOpt,
    std::uint32_t offset, std::u16string_view reportedStationName,
    std::u16string_view reportedTableName, std::uint32_t formatOptFlag) {
    sendMsg(build(433, U31{transNum}, Uni{tableName}, Raw{columns}, U31{maxRecs}, U31{orderOpt},
                  U31{startOpt}, U31{fileMarkNum}, U31{recNum}, I8{begDate}, U31{formatOpt},
                  U31{offset}, Uni{reportedStationName}, Uni{reportedTableName},
                  U31{formatOptFlag}));
}

void TQelDataBrokerProxy::FormattedDataAdviseContinueStopCmd(std::uint32_t transNum, bool abort) {
    sendMsg(build(436, U31{transNum}, B1{abort}));
}

void TQelDataBrokerProxy::DataQueryCmd(std::uint32_t transNum, std::u16string_view tableName,
                                       std::uint32_t maxRecs, bool doTranslation,
                                       std::uint32_t queryOption, std::uint32_t numSelectors,
                                       const TQelStream& columns, std::uint32_t beginFileMarkNum,
                                       std::uint32_t beginRecNum, std::uint32_t endFileMarkNum,
                                       std::uint32_t endRecNum, std::int64_t begStamp,
                                       std::int64_t endStamp) {
    sendMsg(build(409, U31{transNum}, Uni{tableName}, U31{maxRecs}, B1{doTranslation},
                  U31{queryOption}, U31{numSelectors}, Raw{columns}, U31{beginFileMarkNum},
                  U31{beginRecNum}, U31{endFileMarkNum}, U31{endRecNum}, I8{begStamp},
                  I8{endStamp}));
}

void TQelDataBrokerProxy::DataQueryContinueCmd(std::uint32_t transNum, bool abort) {
    sendMsg(build(412, U31{transNum}, B1{abort}));
}

void TQelDataBrokerProxy::getTableDataIndexCmd(std::uint32_t transNum,
                                               std::u16string_view tableName) {
    sendMsg(build(413, U31{transNum}, Uni{tableName}));
}

void TQelDataBrokerProxy::TableResizeCmd(std::uint32_t transNum, std::u16string_view tableName,
                                         std::uint32_t newSize) {
    sendMsg(build(415, U31{transNum}, Uni{tableName}, U31{newSize}));
}

void TQelDataBrokerProxy::StatisticsResetCmd(std::uint32_t transNum,
                                             std::u16string_view tableName) {
    sendMsg(build(428, U31{transNum}, Uni{tableName}));
}

void TQelDataBrokerProxy::MetaDataEnumerateCmd(std::uint32_t transNum) {
    sendMsg(build(417, U31{transNum}));
}

void TQelDataBrokerProxy::MetaDataEnumerateStopCmd(std::uint32_t transNum) {
    sendMsg(build(419, U31{transNum}));
}

void TQelDataBrokerProxy::MetaDataSetStartCmd(std::uint32_t transNum, std::uint32_t tagId) {
    sendMsg(build(423, U31{transNum}, U31{tagId}));
}

void TQelDataBrokerProxy::MetaDataSetSendCmd(std::uint32_t transNum, bool isLast,
                                             const TQelStream& fragment) {
    sendMsg(build(432, U31{transNum}, B1{isLast}, Raw{fragment}));
}

}  // namespace quorvel
