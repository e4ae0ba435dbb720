// Raw-frame conversations with the stand-in server over TCP and in-process.
// Expected bytes are written out from the message layouts.
#include "peer.h"

#include <gtest/gtest.h>
#include <mbedtls/md5.h>
#include <mbedtls/version.h>

using namespace wire;
using qel::mirex::StandInOptions;
using qel::mirex::StandInServer;

namespace {

Bytes md5(const Bytes& in)
{
    Bytes out(16);
#if MBEDTLS_VERSION_NUMBER >= 0x03000000
    mbedtls_md5(in.data(), in.size(), out.data());
#else
    mbedtls_md5_ret(in.data(), in.size(), out.data());
#endif
    return out;
}

// Account "ann", application "Q", transaction 7, client nonce 01 02 03 04.
const char* kLogonExStart = "00000001 0000039F 00000007 00000003 0061006E006E 00000001 0051";

// Answers the challenge that must be the next frame with the digest of the
// given password, as the client side computes it.
void answer_challenge(Peer& p, const std::string& password_utf16be_hex)
{
    auto ch = p.frame();
    ASSERT_TRUE(ch);
    ASSERT_EQ(ch->size(), 36u) << show(*ch);
    EXPECT_EQ(show(Bytes(ch->begin(), ch->begin() + 12)), show(hex("00000001 000003A0 00000007")));
    EXPECT_EQ(show(Bytes(ch->begin() + 16, ch->begin() + 20)), show(hex("00000010")));
    Bytes token(ch->begin() + 12, ch->begin() + 16);
    Bytes input = hex("01020304");
    input.insert(input.end(), token.begin(), token.end());
    Bytes pw = hex(password_utf16be_hex);
    input.insert(input.end(), pw.begin(), pw.end());
    Bytes response = hex("00000001 000003A1 00000007 00000003 0061006E006E 01020304 00000010");
    Bytes digest = md5(input);
    response.insert(response.end(), digest.begin(), digest.end());
    p.send(response);
}

class LogonTest : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override
    {
        std::string err;
        ASSERT_TRUE(server.start(test_world(), &err)) << err;
        peer = make_peer(GetParam(), server);
    }
    StandInServer server;
    std::unique_ptr<Peer> peer;
};

TEST_P(LogonTest, QueryServerNamesServerAndVersion)
{
    peer->send("00000001 00000005");
    EXPECT_EQ(peer->next(), show(hex("00000001 00000006 00000005 0053 0074 0061 006E 0064"
                                     "00000008 0031002E0033002E00310034002E0032")));
}

TEST_P(LogonTest, ChallengeLogonWithRightPasswordIsServed)
{
    peer->send(kLogonExStart);
    answer_challenge(*peer, "0070 0077");   // "pw"
    EXPECT_EQ(peer->next(), show(hex("00000001 000003A2 00000007 FF FF")));
    EXPECT_EQ(peer->next(), show(hex("00000001 000000BD 00000BB8")));   // access level 3000
    peer->send("00000001 00000068");
    EXPECT_EQ(peer->next(), show(hex("00000001 00000069 00000001 00000000 00000002"
                                     "0000000B 00000001 00000004 0043006F006D0031 00000000"
                                     "00000012 00000002 00000003 004C006F0067 00000001")));
}

TEST_P(LogonTest, ChallengeLogonWithWrongPasswordServesNothing)
{
    peer->send(kLogonExStart);
    answer_challenge(*peer, "0070 0078");   // "px"
    EXPECT_EQ(peer->next(), show(hex("00000001 000003A2 00000007 00 00")));
    peer->send("00000001 00000068");
    EXPECT_EQ(peer->next(), show(hex("00000001 00000004 00000004 00000008 00000001 00000068")));
}

TEST_P(LogonTest, PlainLogonBelowChallengeVersion)
{
    server.set_version("1.3.13.0");
    peer->send("00000001 00000005");
    EXPECT_EQ(peer->next(), show(hex("00000001 00000006 00000005 0053 0074 0061 006E 0064"
                                     "00000008 0031002E0033002E00310033002E0030")));
    peer->send("00000001 0000007C 00000000 00000003 0061006E006E 00000002 00700077 00000001 0051");
    EXPECT_EQ(peer->next(), show(hex("00000001 0000007D 00000000 FF FF")));
    EXPECT_EQ(peer->next(), show(hex("00000001 000000BD 00000BB8")));
    // An older server knows nothing of the challenge logon.
    peer->send("00000002 0000039F 00000007 00000003 0061006E006E 00000001 0051");
    EXPECT_EQ(peer->next(), show(hex("00000002 00000004 00000001 00000008 00000002 0000039F")));
}

TEST_P(LogonTest, PlainLogonRefusedWhileChallengeIsOffered)
{
    peer->send("00000001 0000007C 00000000 00000003 0061006E006E 00000002 00700077 00000001 0051");
    EXPECT_EQ(peer->next(), show(hex("00000001 0000007D 00000000 00 00")));
}

TEST_P(LogonTest, ForcedFailureRefusesRightPassword)
{
    server.fail_next(929, 1);
    peer->send(kLogonExStart);
    answer_challenge(*peer, "0070 0077");
    EXPECT_EQ(peer->next(), show(hex("00000001 000003A2 00000007 00 00")));
}

INSTANTIATE_TEST_SUITE_P(Transports, LogonTest, ::testing::Values(Transport::Tcp, Transport::InProcess),
                         [](const auto& info) { return info.param == Transport::Tcp ? "Tcp" : "InProcess"; });

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string err;
        ASSERT_TRUE(server.start(test_world(), &err)) << err;
        peer = make_peer(Transport::Tcp, server);
        peer->send(kLogonExStart);
        answer_challenge(*peer, "0070 0077");
        ASSERT_EQ(peer->next(), show(hex("00000001 000003A2 00000007 FF FF")));
        ASSERT_EQ(peer->next(), show(hex("00000001 000000BD 00000BB8")));
        // Clone session 1 into session 2, which shares its logon and is
        // told its access level.
        peer->send("00000001 0000007F 00000002");
        ASSERT_EQ(peer->next(), show(hex("00000002 000000BD 00000BB8")));
        peer->send("00000002 00000065");
        EXPECT_EQ(peer->next(), show(hex("00000002 00000066 00000004"
                                         "00000009 00000004 00000007"
                                         "0000000B 00000002 0FFE"
                                         "00000018 00000004 00000000"
                                         "00000019 00000004 00000000")));
    }
    StandInServer server;
    std::unique_ptr<Peer> peer;
};

TEST_F(SessionTest, SessionNeverOpenedIsOrphaned)
{
    peer->send("00000003 00000065");
    EXPECT_EQ(peer->next(), show(hex("00000003 00000004 00000003 00000008 00000003 00000065")));
}

TEST_F(SessionTest, ChangedSettingIsAcknowledgedThenNotified)
{
    peer->send("00000002 00000067 00000005 00000001 00000009 00000004 0000EA60");
    EXPECT_EQ(peer->next(), show(hex("00000002 0000007B 00000005 00000001 00000009 00000000")));
    EXPECT_EQ(peer->next(), show(hex("00000002 00000066 00000001 00000009 00000004 0000EA60")));
    EXPECT_EQ(show(server.setting(9)), show(hex("0000EA60")));
}

TEST_F(SessionTest, RefusedSettingChangesKeepTheValue)
{
    struct Case {
        const char* what;
        std::uint32_t forced;   // 0: none
        const char* command;
        const char* ack;
    } cases[] = {
        {"unknown id", 0, "00000002 00000067 00000006 00000001 00000063 00000004 00000001",
         "00000002 0000007B 00000006 00000001 00000063 00000001"},
        {"wrong length", 0, "00000002 00000067 00000006 00000001 00000009 00000002 0001",
         "00000002 0000007B 00000006 00000001 00000009 00000002"},
        {"read-only", 0, "00000002 00000067 00000006 00000001 00000018 00000004 00000000",
         "00000002 0000007B 00000006 00000001 00000018 00000003"},
        {"network locked", 4, "00000002 00000067 00000006 00000001 00000009 00000004 00000001",
         "00000002 0000007B 00000006 00000001 00000009 00000004"},
    };
    for (auto& c : cases) {
        if (c.forced)
            server.fail_next(103, c.forced);
        peer->send(c.command);
        EXPECT_EQ(peer->next(), show(hex(c.ack))) << c.what;
    }
    EXPECT_EQ(show(server.setting(9)), show(hex("00000007")));
    peer->send("00000001 00000005");   // no notification was queued before this answer
    EXPECT_EQ(peer->frame()->at(7), 6);
}

TEST_F(SessionTest, ForcedFailureOfCommandWithoutOutcomeIsRejected)
{
    server.fail_next(104, 2);
    peer->send("00000002 00000068");
    EXPECT_EQ(peer->next(), show(hex("00000002 00000004 00000002 00000008 00000002 00000068")));
}

// The status broker's session is a data-broker session: it answers 400 at
// once and is not told the access level that server sessions are told.
TEST_F(SessionTest, StatusBrokerSessionIsNotToldTheAccessLevel)
{
    peer->send("00000002 00000097 00000009 0000000E 005F005F0053007400610074006900730074006900630073005F005F"
               "00000003");
    EXPECT_EQ(peer->next(), show(hex("00000002 00000098 00000009 00000001")));
    peer->send("00000003 00000190 0000000A FF");
    auto frame = peer->frame();
    ASSERT_TRUE(frame);
    ASSERT_GE(frame->size(), 8u);
    EXPECT_EQ(show(std::vector<std::uint8_t>(frame->begin(), frame->begin() + 8)), show(hex("00000003 00000191")));
}

TEST_F(SessionTest, ClosedSessionIsForgotten)
{
    peer->send("00000002 00000002");
    peer->send("00000002 00000065");
    EXPECT_EQ(peer->next(), show(hex("00000002 00000004 00000003 00000008 00000002 00000065")));
}

// Every subscriber, whatever its transport, sees the same notification.
TEST(NetworkMap, ScriptedChangesReachEverySubscriber)
{
    StandInServer server;
    std::string err;
    ASSERT_TRUE(server.start(test_world(false), &err)) << err;
    std::vector<std::unique_ptr<Peer>> peers;
    peers.push_back(make_peer(Transport::Tcp, server));
    peers.push_back(make_peer(Transport::Tcp, server));
    peers.push_back(make_peer(Transport::InProcess, server));
    for (auto& p : peers) {
        p->send("00000001 00000005");
        ASSERT_TRUE(p->frame());
        p->send("00000001 00000068");
        ASSERT_TRUE(p->frame());
    }
    ASSERT_TRUE(server.rename_device("Log", "Log2"));
    for (auto& p : peers)
        EXPECT_EQ(p->next(), show(hex("00000001 00000069 00000002 00000000 00000002"
                                      "0000000B 00000001 00000004 0043006F006D0031 00000000"
                                      "00000012 00000002 00000004 004C006F00670032 00000001")));
    EXPECT_EQ(server.add_device(20, "Hill", "Com1"), 3u);
    EXPECT_EQ(peers[0]->next(), show(hex("00000001 00000069 00000003 00000000 00000003"
                                         "0000000B 00000001 00000004 0043006F006D0031 00000000"
                                         "00000012 00000002 00000004 004C006F00670032 00000001"
                                         "00000014 00000003 00000004 00480069006C006C 00000001")));
    EXPECT_FALSE(server.add_device(20, "hill", "Com1")) << "names are unique without regard to case";
    EXPECT_FALSE(server.add_device(20, "A:B", "Com1"));
    ASSERT_TRUE(server.delete_device("Com1"));
    EXPECT_EQ(peers[0]->next(), show(hex("00000001 00000069 00000004 00000000 00000000")));
    EXPECT_TRUE(server.devices().empty());
}

} // namespace
