#include "quorvel/client/QelMessages.h"
#include "quorvel/client/QelStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace quorvel;

namespace {

std::string Pad(const std::string& s) { return s + std::string(60 - s.size(), ' '); }

TEST(QelMessages, NamesArePaddedToSixty) {
    const struct {
        std::uint32_t type;
        const char* name;
    } cases[] = {
        {1, "Heartbeat"},
        {927, "Unknown message"},  // sent by the extended logon but not tabled
        {0, "Unknown message"},
        {291, "TranName Acknowledgement"},
        {296, "TranName Acknowledgement"},
        {408, "Data Broker Data Advise Continue/Stop Command"},
        {517, "Trellan Router Manage Comm Resource Start Acknowledgement"},
        {912, "Orvane Create Directory Acknowledgement"},
        {1011, "Device Get Variable Acknowledgement"},
        {1520, "IPCM_RestoreClientAck"},
    };
    for (const auto& c : cases) EXPECT_EQ(MsgTypeName(c.type), Pad(c.name)) << c.type;
    EXPECT_EQ(MsgTypeName(1), "Heartbeat" + std::string(51, ' '));
}

TEST(QelMessages, TableHoldsUniqueCodesInGroupOrder) {
    auto table = MsgTypeTable();
    ASSERT_EQ(table.size(), 375u);
    std::set<std::uint32_t> codes;
    for (const auto& e : table) {
        EXPECT_TRUE(codes.insert(e.msgType).second) << e.msgType;
        EXPECT_LE(std::strlen(e.name), 60u) << e.msgType;
    }
    EXPECT_EQ(table.front().msgType, 1u);
    EXPECT_EQ(table[6].msgType, 101u);
    EXPECT_EQ(table.back().msgType, 1520u);
    EXPECT_EQ(std::string(table[374 - 16].name), "Device Get Variable Acknowledgement");
}

TEST(QelMessages, SecretBodiesAreWithheldFromTraces) {
    TQelStream body;
    body.appendAsciiString("pw");
    for (std::uint32_t t : {124u, 929u, 1502u, 203u}) {
        EXPECT_EQ(MsgTraceBodyText(t, body), "<6 bytes withheld> ") << t;
    }
    EXPECT_EQ(MsgTraceBodyText(1, body), "00 00 00 02 70 77 ");
}

}  // namespace
