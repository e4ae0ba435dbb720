#include "client_fuzz.h"

#include "quorvel/client/OrvaneBrokerProxy.h"
#include "quorvel/client/OrvaneDeviceProxy.h"
#include "quorvel/client/OrvaneProxies.h"
#include "quorvel/client/OrvaneRouterProxy.h"
#include "quorvel/client/QelAppInfo.h"
#include "quorvel/client/ServerConnection.h"
#include "quorvel/client/StringLoader.h"

#include "qel/platform/mainloop.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <string>

namespace quorvel::fuzz {

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// A transport that takes every message and sends nothing anywhere.
struct NullConnection : TQelConnection {
    bool GetPaused() override { return false; }
    void SetPaused(bool) override {}
    bool openConnection() override { return true; }
    bool getIsOpened() override { return true; }
    void sendMsg(TQelMsg*) override {}
    bool finalizeConnectionCommunication() override { return true; }
    void AbandonConnection() override {}
};

struct Broker : TQelDataBrokerProxy {
    using TQelDataBrokerProxy::TQelDataBrokerProxy;
    void doSessionClosed(std::uint32_t, const std::string&) override {}
    void doMessageRejected(std::uint32_t, const std::string&, TQelMsg*) override {}
};

// Hands one reply to the proxy; the reader never moves past the body's end
// by more than a value it could not finish.
void Reply(TQelProxy& proxy, std::uint32_t type, const std::uint8_t* body, std::size_t n) {
    TQelMsg* m = TQelMsg::createMsg(type);
    m->sesNbr = proxy.SessionNumber();
    if (n) m->Write(body, n);
    m->rewind();
    proxy.onMessage(m);
    m->release();
}

}  // namespace

int client_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t* rest = data + 1;
    const std::size_t n = size - 1;
    const std::string text(reinterpret_cast<const char*>(rest), n);
    switch (data[0] % 6) {
    case 0: case 1: case 2: case 3: {
        if (n < 2) return 0;
        const std::uint32_t type = (std::uint32_t(rest[0]) << 8) | rest[1];
        qel::platform::HeadlessLoop loop;
        qel::platform::ScopedMainLoop scope(loop);
        TQelMsgRouter router(new NullConnection());
        TQelOrvaneProxy server;
        server.openSession(&router);
        if (data[0] % 6 == 0) {
            Reply(server, type, rest + 2, n - 2);
        } else if (data[0] % 6 == 1) {
            TQelOrvaneDeviceProxy device(&server, u"Logger", TOvsDevType::ldiNull);
            Reply(device, type, rest + 2, n - 2);
        } else if (data[0] % 6 == 2) {
            TQelOrvaneTrellanRouterProxy trellan(&server, u"COM1");
            Reply(trellan, type, rest + 2, n - 2);
        } else {
            Broker broker(&server, u"Logger");
            Reply(broker, type, rest + 2, n - 2);
        }
        break;
    }
    case 4: {
        // A string file's document.
        pugi::xml_document doc;
        if (!doc.load_buffer(rest, n, pugi::parse_default | pugi::parse_ws_pcdata)) return 0;
        TStringLoader* loader = TStringLoader::Create();
        TGroupList groups;
        std::string product, version;
        std::uint32_t id = 0;
        loader->readStrings(doc.document_element(), groups, product, id, version);
        Check(groups.stringCount() <= n);
        TStringLoader::Free();
        break;
    }
    default: {
        // The server's version text and a server address of the command line.
        const TServerVersion v = TServerVersion::FromText(text);
        Check(TServerVersion::FromText(v.ToText()).value() == v.value());
        std::string host;
        std::uint16_t port = 0;
        TQelAppInfo::parseServerAddress(text, host, port);
        Check(host.size() <= n + 2);
        break;
    }
    }
    return 0;
}

}  // namespace quorvel::fuzz
