// TrelCtrl commands that the server's router sends to a node on a client's
// behalf (522) and the node's answer (523). The command carries no Trellan
// transaction number; the answer's is the low byte of the 522 transaction.
//
// Outcomes: 1 answered (type, transaction, counted body, then the round
// trip in milliseconds); 2 no node at the address (0 and 4095 included);
// 3 the node is unreachable; 4 no answer came (a command that draws none,
// sent expecting one); 6 a command type the node does not serve.
// A command sent without expecting an answer is acknowledged with outcome
// 1 and an empty answer of type 0.
//
// The simulated node answers: echo 5 -> 133 (its clock, then the payload
// after the 8-byte time stamp); get-neighbours 11 -> 139 (list version 1,
// then its neighbours: a router's are the nodes right below it, a leaf's is
// its router; the hop metric from the leaf's response time); remote echo
// 20 -> 148 (0 and the round trip through this node, or 1 when the target
// is unreachable or unknown, 2 for address 0 or 4095); get-port-names
// 21 -> 149; send-hello-request 22 -> 150 (0 when the port exists, else 1).
// Device-configuration commands 15-19 to a simulated configurable device:
// handlers_device_config.cpp.
// Reset-routes 12 draws no answer.
#include "trellan.h"

namespace qel::mirex {

namespace {

using namespace trellan;

constexpr std::uint32_t kSendCommand = 522;
constexpr std::uint32_t kSendCommandAck = 523;

enum : std::uint32_t { kAnswered = 1, kNoNode = 2, kUnreachable = 3, kNoAnswer = 4, kUnsupported = 6 };
enum : std::uint8_t {
    kEcho = 5,
    kGetNeighbours = 11,
    kResetRoutes = 12,
    kRemoteEcho = 20,
    kGetPortNames = 21,
    kSendHelloRequest = 22,
};

std::uint8_t hop_metric(std::uint32_t msec) {
    static const std::uint32_t limits[] = {200, 1000, 5000, 10000, 20000, 60000, 300000};
    std::uint8_t code = 0;
    while (code < 7 && limits[code] < msec) ++code;
    return code;
}

Writer neighbours(Engine& e, std::uint16_t address) {
    const auto& devices = e.world().devices();
    const Device* self = nullptr;
    for (auto& d : devices)
        if (d.id == address) self = &d;
    Writer w;
    w.u8(1);  // list version
    auto entry = [&](const Device& d, std::uint32_t msec) {
        std::uint16_t word =
            std::uint16_t((d.type == kRouterType ? 0x8000 : 0) | hop_metric(msec) << 12 | (d.id & 0xFFF));
        w.u16(word);
    };
    if (self->type == kRouterType) {
        for (auto& d : devices)
            if (d.parent == self->id)
                if (TrellanNode* n = e.world().trellan_node(d.id)) entry(d, n->response_time);
    } else {
        for (auto& d : devices)
            if (d.id == self->parent) entry(d, e.world().trellan_node(address)->response_time);
    }
    return w;
}

// The node's answer to a command it serves; false for one it does not.
bool answer(Engine& e, std::uint16_t address, TrellanNode& node, std::uint8_t type, Reader body,
            Writer& out) {
    switch (type) {
        case kEcho: {
            std::int64_t ns = now_1990_ns();
            out.u32(std::uint32_t(ns / 1000000000)).u32(std::uint32_t(ns % 1000000000));
            if (body.left() > 7) body.skip(8);
            out.raw(body.raw(body.left()));
            return true;
        }
        case kGetNeighbours:
            out.raw(neighbours(e, address).bytes());
            return true;
        case kRemoteEcho: {
            std::uint16_t target = body.u16();
            TrellanNode* t = nullptr;
            Reach r = reach(e, target, t);
            if (target == 0 || target == kBroadcast)
                out.u8(2);
            else if (r != Reach::Reachable)
                out.u8(1);
            else
                out.u8(0).u32(node.response_time + t->response_time);
            return true;
        }
        case kGetPortNames:
            for (auto& p : node.ports)
                out.raw(reinterpret_cast<const std::uint8_t*>(p.c_str()), p.size() + 1);
            return true;
        case kSendHelloRequest: {
            Bytes rest = body.raw(body.left());
            std::string name(rest.begin(), rest.end());
            name = name.substr(0, name.find('\0'));
            bool known = false;
            for (auto& p : node.ports) known |= p == name;
            out.u8(known ? 0 : 1);
            return true;
        }
        default:
            return false;
    }
}

void send_command(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint8_t type = c.body.u8();
    c.body.u8();  // priority
    bool expects_response = c.body.u8() != 0;
    std::uint16_t destination = c.body.u16();
    c.body.u32();  // response time
    c.body.u32();  // retries
    std::uint32_t length = c.body.u32();
    if (length > kMaxBody) throw Malformed("command body longer than a Trellan message");
    Bytes body = c.body.raw(length);

    TrellanNode* node = nullptr;
    Reach r = reach(c.engine, destination, node);
    std::uint32_t outcome = r == Reach::Unknown       ? kNoNode
                            : r == Reach::Unreachable ? kUnreachable
                                                      : kAnswered;
    Writer reply;
    std::uint8_t reply_type = 0;
    if (outcome == kAnswered && expects_response) {
        DeviceConfigAnswer config = answer_device_config(c.engine, destination, type, Reader(body), reply);
        if (config == DeviceConfigAnswer::Answered)
            reply_type = std::uint8_t(type + 128);
        else if (config == DeviceConfigAnswer::Dropped)
            outcome = kNoAnswer;
        else if (type == kResetRoutes)
            outcome = kNoAnswer;
        else if (answer(c.engine, destination, *node, type, Reader(body), reply))
            reply_type = std::uint8_t(type + 128);
        else
            outcome = kUnsupported;
    }
    if (c.forced_outcome) outcome = *c.forced_outcome;
    Writer w;
    w.u32(transaction).u32(outcome);
    if (outcome == kAnswered)
        w.u8(reply_type)
            .u8(std::uint8_t(transaction))
            .counted(reply.bytes())
            .u32(node ? node->response_time : 0);
    c.reply(kSendCommandAck, w);
}

}  // namespace

void register_trellan_command_handlers(Engine& e) {
    e.add_handler(kSendCommand, {send_command, true, false, false});
}

}  // namespace qel::mirex
