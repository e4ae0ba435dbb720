// Which kind of session each message type of the server's type table
// belongs to (server, device, data broker, Trellan router). The engine
// serves such a type only on a session of its kind and rejects it (4,
// reason 1) elsewhere; the base types and types the table does not list
// are served on any session.
#include <iterator>

#include "engine.h"

namespace qel::mirex {

namespace {

struct Range {
    std::uint32_t first, last;
    Session::Kind kind;
};

constexpr Session::Kind kServer = Session::Kind::Server;
constexpr Session::Kind kDevice = Session::Kind::Device;
constexpr Session::Kind kBroker = Session::Kind::DataBroker;
constexpr Session::Kind kRouter = Session::Kind::Router;

// Ascending; the gaps are types the table does not list.
constexpr Range kRanges[] = {
    {101, 107, kServer}, {110, 120, kServer}, {123, 138, kServer},   {140, 141, kServer}, {144, 183, kServer},
    {185, 198, kServer}, {203, 203, kDevice}, {206, 206, kDevice},   {208, 208, kDevice}, {230, 239, kDevice},
    {246, 260, kDevice}, {268, 279, kDevice}, {284, 284, kDevice},   {287, 322, kDevice}, {324, 348, kDevice},
    {350, 362, kDevice}, {367, 367, kDevice}, {385, 385, kDevice},   {388, 398, kDevice}, {400, 438, kBroker},
    {501, 521, kRouter}, {901, 912, kServer}, {1001, 1011, kDevice},
};

}  // namespace

std::optional<Session::Kind> session_kind_of(std::uint32_t type) {
    for (const Range& r : kRanges)
        if (type >= r.first && type <= r.last) return r.kind;
    return std::nullopt;
}

}  // namespace qel::mirex
