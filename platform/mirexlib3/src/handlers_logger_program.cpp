// A logger's program on a device session: send, receive, associate and its
// statistics. The logger holds one program (world file "stations", name and
// bytes); a program that arrives becomes the logger's, and its settings 13
// (response 0, name, time, compile result) and 89 (name) are set; program,
// compile result and settings are stored in the state file before the final
// 234 and the settings reported again (305) on the sessions enumerating
// them. A program that cannot be stored ends with 234 (transaction, 3) and
// the old one kept; one that would take the programs of all loggers past
// 16 MiB, with 234 (transaction, 5).
//
// Send: 232 (transaction, last, fragment, abort, name, options, extended).
// Each fragment is acknowledged 233 (transaction, 0); refusals are 233 with
// 1 (another send running), 8 (another client holds the network lock),
// 3 (no name), 4 (a name not UTF-8), 5 (beyond 4 MiB) or what fail_next
// gave (5 also when the link's sessions gather more than 4 MiB of programs
// at once). After the last one: 234 (transaction, 1, half, total) and 234
// (transaction, 1, total, total), 385 (transaction, 1) when extended, then
// 234 (transaction, final code): 0, or what set_program_send_outcome gave
// (then the program is not kept). An abort (232 with abort, or 1029) of a
// send whose last fragment has not come ends it with 234 (transaction, 8).
// An LX105-family logger (type 43) compiles what arrives with lumacomp
// (lx105_compiler.h), off the server thread (Engine::run_in_background), and
// the final 234 follows when it is done: the image becomes its program and
// the results file its compile result; a program the compiler refuses ends
// with 234 (transaction, 2), the results in setting 13 and the old program
// kept. With 64 compiles waiting already, 234 (transaction, 1).
//
// Receive: 235 (transaction, use cache, chunk size) answers 236
// (transaction, 1, bytes) with at most chunk size bytes (at least 1, at
// most 1 MiB), the next one only after 237 (transaction, false); the last
// chunk carries 0. 237 with abort ends it with 236 (transaction, 8); no
// program gives 236 (transaction, 2).
//
// Associate: 335 (transaction, file name, labels only) answers 336
// (transaction, 1): send the file; 337 (transaction, last, fragment) gathers
// it and the last one is answered 338 (transaction, 0) once the program is
// stored; 338 (transaction, 2) for a fragment without a started
// association, 3 beyond 4 MiB or when it cannot be stored.
//
// Statistics: 1030 (transaction, use cache) answers 1031 (transaction, 1,
// name, size, compile result), or (transaction, 2) without a program.
#include <algorithm>

#include "handlers_station.h"
#include "lx105_compiler.h"
#include "trellan.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kSend = 232, kSendAck = 233, kSendStatus = 234, kSendExtended = 385;
constexpr std::uint32_t kSendAbort = 1029;
constexpr std::uint32_t kReceive = 235, kReceiveAck = 236, kReceiveContinue = 237;
constexpr std::uint32_t kAssociate = 335, kAssociateAck = 336, kAssociateSend = 337, kAssociateSendAck = 338;
constexpr std::uint32_t kStats = 1030, kStatsAck = 1031;
constexpr std::uint32_t kProgramSetting = 13, kCurrentProgramSetting = 89;

constexpr std::uint32_t kOk = 0, kMore = 1, kBusy = 1, kNoName = 3, kBadName = 4, kTooLarge = 5, kStopped = 8;
constexpr std::uint32_t kSendLocked = 8;  // 233: another client holds the network lock
constexpr std::uint32_t kNoProgram = 2, kNotStarted = 2, kAssociateTooLarge = 3, kCompileFailed = 2;
constexpr std::uint32_t kCompilerBusy = 1;  // as for a send while another runs
// A program the server could not store was not taken: the logger's answer
// is a communication failure.
constexpr std::uint32_t kNotStored = 3;
constexpr std::size_t kMaxChunk = 1u << 20;

// Bytes of programs being gathered on all sessions of the link: a link may
// hold at most one program's worth.
std::size_t pending_program_bytes(const Link& link) {
    std::size_t n = 0;
    for (auto& [number, s] : link.sessions)
        if (s.device && s.device->station)
            n += s.device->station->send_buffer.size() + s.device->station->associate_buffer.size();
    return n;
}

void reply_code(Context& c, std::uint32_t type, std::uint32_t transaction, std::uint32_t code) {
    Writer w;
    w.u32(transaction).u32(code);
    c.reply(type, w);
}

// Sets setting 13 (response 0, name, time, compile result) and, when the
// logger runs the program, 89 (name) in w; the ids set go to `ids`.
void set_program_settings(World& w, std::uint32_t device, const std::string& name, bool running, std::int64_t stamp,
                          std::vector<std::uint32_t>& ids) {
    const Device* d = w.device_by_id(device);
    if (!d) return;
    Writer program;
    program.u32(0).astr(name).i64(stamp).astr(w.stations[device].compile_result);
    Writer current;
    current.astr(name);
    auto& settings = w.device_state(*d).settings;
    for (auto [id, value] : {std::pair{kProgramSetting, &program}, std::pair{kCurrentProgramSetting, &current}})
        if (settings.count(id) && (running || id == kProgramSetting)) {
            settings[id] = value->bytes();
            ids.push_back(id);
        }
}

// Stores what a program that arrived leaves on the logger (the program it
// runs, when `image`; its compile result, when given; settings 13 and 89)
// before the send is answered, and reports the settings: kOk, kTooLarge when
// the programs of all loggers together would pass what is kept, kNotStored
// when it could not be stored (nothing changed then).
std::uint32_t keep_program(Engine& e, std::uint32_t device, const std::string& name, const Bytes* image,
                           const std::optional<std::string>& compile_result) {
    if (image && !station_program_fits(e.world(), device, image->size())) return kTooLarge;
    const std::int64_t stamp = trellan::now_1990_ns();
    std::vector<std::uint32_t> ids;
    const bool stored = e.commit([&](World& w) {
        ids.clear();
        if (compile_result) w.stations[device].compile_result = *compile_result;
        if (image)
            station_takes_program(w, device, name, *image, stamp, ids);
        else
            set_program_settings(w, device, name, false, stamp, ids);
    });
    if (!stored) return kNotStored;
    if (!ids.empty()) report_device_settings(e, device, ids);
    return kOk;
}

// An LX105-family logger's compile is done: the image becomes its program
// (or, refused, the results go to setting 13 and the old program stays),
// then the final code goes to the sending session if it is still open.
void program_compiled(Engine& e, std::uint32_t link, std::uint32_t session, std::uint32_t device,
                      std::uint32_t transaction, const std::string& name, const Lx105Compiled& compiled) {
    if (!e.world().device_by_id(device)) return;  // deleted meanwhile, with its sessions
    std::uint32_t code = keep_program(e, device, name, compiled.ok ? &compiled.image : nullptr, compiled.results);
    if (code == kOk && !compiled.ok) code = kCompileFailed;
    Writer w;
    w.u32(transaction).u32(code);
    e.for_each_session([&](Link& l, Session& s) {
        if (l.id == link && s.number == session) e.send(l, session, kSendStatus, w.bytes());
    });
}

// The last fragment came: progress (half unless a held send reported it,
// then all), 385 when extended, the compile of an LX105-family logger and
// the final code.
void finish_program_send(Engine& e, Link& link, std::uint32_t session, const Device& device, StationState& st,
                         StationSession::HeldSend send, bool half_reported) {
    const std::uint32_t transaction = send.transaction;
    Bytes image = std::move(send.image);
    const std::uint32_t total = std::uint32_t(image.size());
    for (std::uint32_t sent : {total / 2, total}) {
        if (half_reported && sent != total) continue;
        Writer w;
        w.u32(transaction).u32(kMore).u32(sent).u32(total);
        e.send(link, session, kSendStatus, w.bytes());
    }
    auto code = [&](std::uint32_t type, std::uint32_t value) {
        Writer w;
        w.u32(transaction).u32(value);
        e.send(link, session, type, w.bytes());
    };
    if (send.extended) code(kSendExtended, 1);
    std::uint32_t outcome = st.send_outcome;
    st.send_outcome = kOk;
    const std::uint32_t id = device.id;
    if (outcome == kOk && device.type == kLx105Family) {
        // The compile runs off the server thread, so that every other client
        // is served meanwhile; the final code follows when it is done.
        Engine* engine = &e;
        const std::uint32_t link_id = link.id;
        const bool queued = e.run_in_background(
            [engine, link_id, session, id, transaction, name = send.name, model = st.model, image]() {
                Lx105Compiled compiled = compile_lx105_program(model, name, image);
                engine->post([engine, link_id, session, id, transaction, name, compiled] {
                    program_compiled(*engine, link_id, session, id, transaction, name, compiled);
                });
            });
        if (!queued) code(kSendStatus, kCompilerBusy);
        return;
    }
    if (outcome == kOk) outcome = keep_program(e, id, send.name, &image, std::nullopt);
    code(kSendStatus, outcome);
}

void program_send(Context& c) {
    std::uint32_t transaction = c.body.u32();
    bool last = c.body.boolean();
    Bytes fragment = c.body.counted();
    bool abort = c.body.boolean();
    std::string name = c.body.astr();
    c.body.u8();  // compile options
    bool extended = c.body.boolean();
    StationTarget t = station_target(c);
    StationSession& s = t.running;
    if (abort) {
        if (s.send_transaction == transaction || (s.held_send && s.held_send->transaction == transaction)) {
            s.send_transaction.reset();
            s.send_buffer.clear();
            s.held_send.reset();
            reply_code(c, kSendStatus, transaction, kStopped);
        }
        return;
    }
    if ((s.send_transaction && *s.send_transaction != transaction) || s.held_send) {
        reply_code(c, kSendAck, transaction, kBusy);
        return;
    }
    std::optional<std::uint32_t> refusal = c.forced_outcome;
    if (!refusal && network_locked_by_other_link(c.engine, c.link.id)) refusal = kSendLocked;
    if (!refusal && name.empty()) refusal = kNoName;
    if (!refusal && !is_utf8(name)) refusal = kBadName;
    if (!refusal && pending_program_bytes(c.link) + fragment.size() > StationState::kMaxProgram)
        refusal = kTooLarge;
    if (refusal) {
        s.send_transaction.reset();
        s.send_buffer.clear();
        reply_code(c, kSendAck, transaction, *refusal);
        return;
    }
    s.send_transaction = transaction;
    s.send_buffer.insert(s.send_buffer.end(), fragment.begin(), fragment.end());
    reply_code(c, kSendAck, transaction, kOk);
    if (!last) return;
    Bytes image = std::move(s.send_buffer);
    s.send_buffer.clear();
    s.send_transaction.reset();
    if (t.state.hold_sends) {
        // A slow link: half of it is reported, the rest waits for the hold
        // to be lifted or for an abort.
        const std::uint32_t total = std::uint32_t(image.size());
        Writer w;
        w.u32(transaction).u32(kMore).u32(total / 2).u32(total);
        c.reply(kSendStatus, w);
        s.held_send = StationSession::HeldSend{transaction, std::move(image), name, extended};
        return;
    }
    finish_program_send(c.engine, c.link, c.session_number, t.device, t.state,
                        StationSession::HeldSend{transaction, std::move(image), name, extended}, false);
}

void program_send_abort(Context& c) {
    std::uint32_t transaction = c.body.u32();
    StationSession& s = station_target(c).running;
    const bool held = s.held_send && s.held_send->transaction == transaction;
    if (s.send_transaction != transaction && !held) return;
    s.send_transaction.reset();
    s.send_buffer.clear();
    s.held_send.reset();
    reply_code(c, kSendStatus, transaction, kStopped);
}

// The next chunk of the running receive.
void send_chunk(Context& c, StationSession& s) {
    std::size_t n = std::min<std::size_t>(s.receive_chunk, s.receive_image.size() - s.receive_offset);
    bool last = s.receive_offset + n == s.receive_image.size();
    Writer w;
    w.u32(*s.receive_transaction).u32(last ? kOk : kMore);
    w.counted(Bytes(s.receive_image.begin() + std::ptrdiff_t(s.receive_offset),
                    s.receive_image.begin() + std::ptrdiff_t(s.receive_offset + n)));
    s.receive_offset += n;
    if (last) {
        s.receive_transaction.reset();
        s.receive_image.clear();
    }
    c.reply(kReceiveAck, w);
}

void program_receive(Context& c) {
    std::uint32_t transaction = c.body.u32();
    c.body.boolean();  // use cache: the stand-in always has the logger's program at hand
    std::uint32_t chunk = c.body.u32();
    StationTarget t = station_target(c);
    if (c.forced_outcome || !t.state.has_program) {
        reply_code(c, kReceiveAck, transaction, c.forced_outcome.value_or(kNoProgram));
        return;
    }
    StationSession& s = t.running;
    s.receive_transaction = transaction;
    s.receive_offset = 0;
    s.receive_chunk = std::uint32_t(std::clamp<std::size_t>(chunk, 1, kMaxChunk));
    s.receive_image = t.state.program;
    send_chunk(c, s);
}

void program_receive_continue(Context& c) {
    std::uint32_t transaction = c.body.u32();
    bool abort = c.body.boolean();
    StationSession& s = station_target(c).running;
    if (s.receive_transaction != transaction) return;
    if (abort) {
        s.receive_transaction.reset();
        s.receive_image.clear();
        reply_code(c, kReceiveAck, transaction, kStopped);
        return;
    }
    send_chunk(c, s);
}

void program_associate(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.astr();
    c.body.boolean();  // labels only
    StationSession& s = station_target(c).running;
    if (c.forced_outcome) {
        reply_code(c, kAssociateAck, transaction, *c.forced_outcome);
        return;
    }
    s.associate_transaction = transaction;
    s.associate_name = name;
    s.associate_buffer.clear();
    reply_code(c, kAssociateAck, transaction, 1);
}

void program_associate_send(Context& c) {
    std::uint32_t transaction = c.body.u32();
    bool last = c.body.boolean();
    Bytes fragment = c.body.counted();
    StationTarget t = station_target(c);
    StationSession& s = t.running;
    if (s.associate_transaction != transaction) {
        reply_code(c, kAssociateSendAck, transaction, kNotStarted);
        return;
    }
    if (pending_program_bytes(c.link) + fragment.size() > StationState::kMaxProgram) {
        s.associate_transaction.reset();
        s.associate_buffer.clear();
        reply_code(c, kAssociateSendAck, transaction, kAssociateTooLarge);
        return;
    }
    s.associate_buffer.insert(s.associate_buffer.end(), fragment.begin(), fragment.end());
    if (!last) return;
    s.associate_transaction.reset();
    const Bytes image = std::move(s.associate_buffer);
    s.associate_buffer.clear();
    // One that cannot be kept is refused as one too large.
    const std::uint32_t kept = keep_program(c.engine, t.device.id, s.associate_name, &image, std::nullopt);
    reply_code(c, kAssociateSendAck, transaction, c.forced_outcome.value_or(kept == kOk ? kOk : kAssociateTooLarge));
}

void program_statistics(Context& c) {
    std::uint32_t transaction = c.body.u32();
    c.body.boolean();  // use cached information
    StationTarget t = station_target(c);
    Writer w;
    w.u32(transaction);
    if (c.forced_outcome || !t.state.has_program) {
        w.u32(c.forced_outcome.value_or(kNoProgram));
    } else {
        w.u32(1)
            .astr(t.state.program_name)
            .u32(std::uint32_t(t.state.program.size()))
            .astr(t.state.compile_result);
    }
    c.reply(kStatsAck, w);
}

}  // namespace

std::size_t hold_program_sends(Engine& e, std::uint32_t device, bool hold) {
    World& w = e.world();
    StationState& st = w.stations[device];
    st.hold_sends = hold;
    struct Waiting {
        Link* link;
        std::uint32_t session;
        StationSession::HeldSend send;
    };
    std::vector<Waiting> waiting;
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.device || s.device->device != device || !s.device->station || !s.device->station->held_send) return;
        if (hold) {
            waiting.push_back({&l, s.number, {}});
            return;
        }
        waiting.push_back({&l, s.number, std::move(*s.device->station->held_send)});
        s.device->station->held_send.reset();
    });
    const Device* d = w.device_by_id(device);
    if (!hold && d)
        for (Waiting& x : waiting) finish_program_send(e, *x.link, x.session, *d, st, std::move(x.send), true);
    return waiting.size();
}

bool station_program_fits(const World& w, std::uint32_t device, std::size_t size) {
    std::size_t kept = 0;
    for (auto& [id, st] : w.stations)
        if (id != device && st.has_program) kept += st.program.size();
    return size <= StationState::kMaxProgram && kept + size <= StationState::kMaxProgramsKept;
}

void station_takes_program(World& w, std::uint32_t device, const std::string& name, const Bytes& image,
                           std::int64_t stamp, std::vector<std::uint32_t>& ids) {
    StationState& st = w.stations[device];
    st.program_name = name;
    st.program = image;
    st.has_program = true;
    station_program_changed(w, device);
    set_program_settings(w, device, name, true, stamp, ids);
}

void register_logger_program_handlers(Engine& e) {
    e.add_handler(kSend, {program_send, true});
    e.add_handler(kSendAbort, {program_send_abort, false});
    e.add_handler(kReceive, {program_receive, true});
    e.add_handler(kReceiveContinue, {program_receive_continue, false});
    e.add_handler(kAssociate, {program_associate, true});
    e.add_handler(kAssociateSend, {program_associate_send, true});
    e.add_handler(kStats, {program_statistics, true});
}

}  // namespace qel::mirex
