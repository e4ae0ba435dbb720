// A simulated logger's terminal on a device session.
//
// 268 (transaction[, baud rate]) opens it: 269 (transaction, 1), then the
// prompt as a 271 (transaction, more true, bytes). 270 (transaction, bytes)
// is acknowledged with 284 (transaction, 1; 3 when no terminal is open) and
// every typed byte is echoed (a long frame a slice a turn of the server's
// loop, each while the link's unsent output is within its share; the
// link's next frames wait for the last slice): a backspace as a chunk of
// its own (byte 8, only when the line holds a character), a CR as CR LF,
// after which the
// line is run as a command and the prompt follows. Commands (any case):
// HELP or ?, VER, TIME (the logger's clock, "Time: YYYY-MM-DD hh:mm:ss"),
// DATA n (n lines of data, one every 100 ms of the virtual clock, after the
// lines of earlier DATA commands, the prompt after the last of them; a
// terminal holds 10,000 lines at most, and the answer says how many of the
// n it took),
// BYE (ends the terminal: "Bye", then a 271 with more false and no bytes).
// 272 (transaction) closes the terminal without an answer and drops the
// data lines not yet sent, as a new start does. Outcomes of 269 and 284
// other than 1 come from fail_next; a refused start leaves the terminal
// closed.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "engine.h"
#include "qel/platform/codepage.h"
#include "handlers_station.h"
#include "trellan.h"
#include "qel/platform/mirex_standin_terminal.h"

namespace qel::mirex {

struct TerminalState {
    bool open = false;
    std::uint32_t transaction = 0;
    std::string line;
    // The data lines asked for and not yet sent, made only as they leave:
    // the line counts of the DATA commands in order (the first one is
    // sending), its next line, when that line is due, and the lines waiting
    // over all of them.
    std::deque<std::uint32_t> data_runs;
    std::uint32_t data_next = 1;
    std::uint64_t data_due = 0;
    std::uint32_t data_waiting = 0;
    // Typed bytes of a 270 not handled yet (beyond its first slices), and
    // the output of the slice being handled.
    std::string typed;
    std::size_t typed_at = 0;
    std::size_t slice_output = 0;
};

namespace {

constexpr std::uint32_t kTermStart = 268, kTermStartAck = 269, kTermSend = 270, kTermReceive = 271;
constexpr std::uint32_t kTermStop = 272, kTermSendAck = 284;
constexpr std::uint32_t kTermDone = 1, kTermNotOpen = 3;
constexpr std::size_t kTermMaxLine = 256;
constexpr std::uint32_t kTermMaxDataLines = 10000;
constexpr std::uint32_t kTermDataIntervalMs = 100;
constexpr std::size_t kTermMaxTypedRecord = 1u << 20;
// A slice of typed input ends after this many typed bytes or this much
// output, whichever comes first.
constexpr std::size_t kTermSliceInput = 16 * 1024;
constexpr std::size_t kTermSliceOutput = 32 * 1024;

Bytes term_receive_body(std::uint32_t transaction, const std::string& bytes, bool more) {
    Writer w;
    w.u32(transaction).boolean(more).u32(std::uint32_t(bytes.size()));
    w.raw(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return w.take();
}

DeviceSession& term_device_session(Context& c) {
    if (!c.session->device) throw Malformed("not a device session");
    return *c.session->device;
}

const Device* term_device(Context& c, const DeviceSession& s) {
    const Device* d = c.engine.world().device_by_id(s.device);
    if (!d) throw Malformed("the session's device is gone");
    return d;
}

void term_send(Context& c, TerminalState& t, const std::string& bytes, bool more = true) {
    t.slice_output += 12 + 9 + bytes.size();
    c.engine.send(c.link, c.session_number, kTermReceive, term_receive_body(t.transaction, bytes, more));
}

std::string term_prompt(const Device& d) { return "\r\n" + d.name + ">"; }

// A logger time (nanoseconds since 1990-01-01) as the logger's clock reads:
// "YYYY-MM-DD hh:mm:ss".
std::string term_clock_text(std::int64_t ns_1990) {
    constexpr std::int64_t kUnixTo1990Seconds = 631152000;
    auto floor_div = [](std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); };
    const std::int64_t seconds = floor_div(ns_1990, 1000000000) + kUnixTo1990Seconds;
    const std::int64_t days = floor_div(seconds, 86400);
    const std::int64_t of_day = seconds - days * 86400;
    // Civil date of a day count since 1970-01-01 (proleptic Gregorian).
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(of_day / 3600),
                  static_cast<long long>(of_day / 60 % 60), static_cast<long long>(of_day % 60));
    return text;
}

void term_drop_data_lines(TerminalState& t) {
    t.data_runs.clear();
    t.data_next = 1;
    t.data_waiting = 0;
}

std::string term_data_line(std::uint32_t i) {
    return std::to_string(i) + "," + std::to_string(12 + (i * 7) % 10) + "." + std::to_string(i % 10) + ",OK\r\n";
}

// Queues n data lines after those waiting, as many as the bound leaves room
// for; the number taken.
std::uint32_t term_queue_data_lines(TerminalState& t, std::uint32_t n, std::uint64_t now) {
    const std::uint32_t taken = std::min(n, kTermMaxDataLines - t.data_waiting);
    if (taken == 0) return 0;
    if (t.data_waiting == 0) {
        t.data_next = 1;
        t.data_due = now + kTermDataIntervalMs;
    }
    t.data_runs.push_back(taken);
    t.data_waiting += taken;
    return taken;
}

// Runs the line typed so far; false when the command ended the terminal.
bool term_run(Context& c, TerminalState& t, const Device& d) {
    std::string cmd = qel::platform::codepage::fold_case(t.line);
    t.line.clear();
    while (!cmd.empty() && cmd.back() == ' ') cmd.pop_back();
    std::string out;
    if (cmd.empty()) {
    } else if (cmd == "HELP" || cmd == "?") {
        out = "Commands: HELP VER TIME DATA n BYE\r\n";
    } else if (cmd == "VER") {
        out = d.name + " terminal, simulated logger type " + std::to_string(d.type) + "\r\n";
    } else if (cmd == "TIME") {
        out = "Time: " + term_clock_text(trellan::now_1990_ns() + station_target(c).state.clock_offset_ns) + "\r\n";
    } else if (cmd.rfind("DATA", 0) == 0) {
        std::uint32_t n = 0;
        for (char ch : cmd.substr(4))
            if (ch >= '0' && ch <= '9')
                n = std::min<std::uint32_t>(kTermMaxDataLines, n * 10 + std::uint32_t(ch - '0'));
        const std::uint32_t taken = term_queue_data_lines(t, n, c.engine.world().clock.now_ms);
        out = "Sending " + std::to_string(taken) + " lines\r\n";
        // The prompt follows the command's last line.
        if (taken > 0) {
            term_send(c, t, out);
            return true;
        }
    } else if (cmd == "BYE") {
        term_send(c, t, "Bye\r\n");
        term_send(c, t, "", false);
        t.open = false;
        term_drop_data_lines(t);
        return false;
    } else {
        out = "Unknown command: " + cmd + "\r\n";
    }
    term_send(c, t, out + term_prompt(d).substr(2));
    return true;
}

void term_drop_typed(TerminalState& t) {
    std::string().swap(t.typed);
    t.typed_at = 0;
}

// Handles the typed bytes waiting, up to a slice's worth of input or
// output; true when none wait any more.
bool term_type_slice(Context& c, TerminalState& t, const Device& d) {
    t.slice_output = 0;
    const std::size_t end = std::min(t.typed.size(), t.typed_at + kTermSliceInput);
    std::string echo;
    while (t.typed_at < end && t.slice_output < kTermSliceOutput) {
        if (c.link.dead || c.link.closing) break;  // nothing more reaches the client
        const char ch = t.typed[t.typed_at++];
        if (ch == '\b') {
            if (!echo.empty()) term_send(c, t, echo), echo.clear();
            if (!t.line.empty()) {
                t.line.pop_back();
                term_send(c, t, "\b");
            }
        } else if (ch == '\r') {
            term_send(c, t, echo + "\r\n");
            echo.clear();
            if (!term_run(c, t, d)) break;  // the terminal ended
        } else if (ch != '\n') {
            if (t.line.size() < kTermMaxLine) t.line += ch;
            echo += ch;
        }
    }
    if (!echo.empty() && !c.link.dead && !c.link.closing) term_send(c, t, echo);
    if (t.typed_at < t.typed.size() && t.open && !c.link.dead && !c.link.closing) return false;
    term_drop_typed(t);
    return true;
}

void term_start(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::int64_t baud = -1;  // any rate is accepted
    if (!c.body.at_end()) baud = c.body.u32();
    auto& starts = c.engine.world().terminal_starts;
    if (starts.size() < kTermMaxDataLines) starts.push_back(baud);
    DeviceSession& s = term_device_session(c);
    const Device* d = term_device(c, s);
    std::uint32_t outcome = c.forced_outcome.value_or(kTermDone);
    Writer w;
    w.u32(transaction).u32(outcome);
    c.reply(kTermStartAck, w);
    if (outcome != kTermDone) return;
    if (!s.terminal) s.terminal = std::make_shared<TerminalState>();
    TerminalState& t = *s.terminal;
    t.open = true;
    t.transaction = transaction;
    t.line.clear();
    term_drop_data_lines(t);
    term_drop_typed(t);
    term_send(c, t, term_prompt(*d));
}

void term_type(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string typed = c.body.astr();
    DeviceSession& s = term_device_session(c);
    const Device* d = term_device(c, s);
    TerminalState* t = s.terminal && s.terminal->open ? s.terminal.get() : nullptr;
    std::uint32_t outcome = c.forced_outcome.value_or(t ? kTermDone : kTermNotOpen);
    Writer w;
    w.u32(transaction).u32(outcome);
    c.reply(kTermSendAck, w);
    if (outcome != kTermDone || !t) return;
    auto& record = c.engine.world().terminal_typed;
    if (record.size() + typed.size() <= kTermMaxTypedRecord)
        record.insert(record.end(), typed.begin(), typed.end());
    t->typed = std::move(typed);
    t->typed_at = 0;
    if (term_type_slice(c, *t, *d)) return;
    // The rest a slice a turn, on the session as it is then.
    c.engine.continue_later(c.link, [&e = c.engine, number = c.session_number, term = s.terminal](Link& link) {
        auto it = link.sessions.find(number);
        const Device* dev = nullptr;
        if (it != link.sessions.end() && it->second.device && it->second.device->terminal == term && term->open)
            dev = e.world().device_by_id(it->second.device->device);
        if (!dev) {
            term_drop_typed(*term);
            return true;
        }
        Context next{e, link, &it->second, number, kTermSend, Reader(nullptr, 0), std::nullopt};
        return term_type_slice(next, *term, *dev);
    });
}

void term_stop(Context& c) {
    c.body.u32();
    DeviceSession& s = term_device_session(c);
    if (!s.terminal) return;
    s.terminal->open = false;
    term_drop_data_lines(*s.terminal);
    term_drop_typed(*s.terminal);
}

}  // namespace

void register_terminal_handlers(Engine& e) {
    e.add_handler(kTermStart, {term_start, true});
    e.add_handler(kTermSend, {term_type, true});
    e.add_handler(kTermStop, {term_stop, false});
}

void send_due_terminal_lines(Engine& e, Link& link, std::uint32_t session, DeviceSession& s) {
    const std::shared_ptr<TerminalState> t = s.terminal;  // a send may close the link and its sessions
    if (!t || !t->open) return;
    const std::uint64_t now = e.world().clock.now_ms;
    while (t->data_waiting > 0 && t->data_due <= now && !link.dead && !link.closing) {
        const std::uint32_t i = t->data_next;
        --t->data_waiting;
        t->data_due += kTermDataIntervalMs;
        const bool last = i >= t->data_runs.front();
        if (last) {
            t->data_runs.pop_front();
            t->data_next = 1;
        } else {
            ++t->data_next;
        }
        e.send(link, session, kTermReceive, term_receive_body(t->transaction, term_data_line(i), true));
        // A command's last line brings the prompt that waited for it.
        if (last && !link.dead && !link.closing)
            if (const Device* d = e.world().device_by_id(s.device))
                e.send(link, session, kTermReceive, term_receive_body(t->transaction, term_prompt(*d).substr(2), true));
    }
}

std::optional<std::uint64_t> terminal_lines_due(const DeviceSession& s) {
    if (!s.terminal || !s.terminal->open || s.terminal->data_waiting == 0) return std::nullopt;
    return s.terminal->data_due;
}

std::size_t send_terminal_bytes(Engine& e, std::uint32_t device, const Bytes& bytes, bool more) {
    std::size_t told = 0;
    const std::string text(bytes.begin(), bytes.end());
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.device || s.device->device != device || !s.device->terminal || !s.device->terminal->open)
            return;
        e.send(l, s.number, kTermReceive, term_receive_body(s.device->terminal->transaction, text, more));
        ++told;
    });
    return told;
}

std::size_t terminal_receive(StandInServer& server, const std::string& device,
                             const std::vector<std::uint8_t>& bytes, bool more) {
    std::size_t told = 0;
    Engine& e = server.engine();
    e.call([&] {
        if (const Device* d = e.world().find_device(device))
            told = send_terminal_bytes(e, d->id, bytes, more);
    });
    return told;
}

std::vector<std::int64_t> take_terminal_starts(StandInServer& server) {
    std::vector<std::int64_t> out;
    server.engine().call([&] { out.swap(server.engine().world().terminal_starts); });
    return out;
}

std::vector<std::uint8_t> take_terminal_typed(StandInServer& server) {
    std::vector<std::uint8_t> out;
    server.engine().call([&] { out.swap(server.engine().world().terminal_typed); });
    return out;
}

}  // namespace qel::mirex
