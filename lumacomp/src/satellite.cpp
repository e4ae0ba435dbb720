// Pass-2 handlers of the satellite-transmitter instructions. The build that
// lacks the transmitter refuses them through the build gate.
#include <cstdlib>
#include <cstring>

#include "compiler.h"
#include "params.h"
#include "text_util.h"

namespace lumacomp {

namespace {
constexpr std::size_t kGoesSlots = 10;
constexpr std::size_t kGoesSlotText = 12;

uint16_t checksum(const std::vector<uint8_t>& r, std::size_t from, std::size_t to) {
    unsigned sum = 0;
    for (std::size_t i = from; i <= to; ++i) sum += r[i];
    return uint16_t(sum);
}

uint8_t baudCode(uint16_t baud) { return baud == 100 ? 1 : baud == 300 ? 2 : baud == 1200 ? 3 : 0; }

// The low byte of the decimal number at the start of `part` (blanks and a
// sign allowed before the digits); a part without digits reads as 0.
uint8_t leadingNumber(std::string_view part) {
    std::string_view t = skipBlanks(part);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    uint32_t v = 0;
    for (std::size_t i = 0; i < t.size() && isDigit(t[i]); ++i) v = v * 10 + uint32_t(t[i] - '0');
    return uint8_t(negative ? 0u - v : v);
}

// Splits `piece` at '_' into `n` numbers kept as low bytes; false when it
// has fewer than `n` parts.
bool splitNumbers(const std::string& piece, std::size_t n, uint8_t* out) {
    std::size_t cur = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (cur > piece.size()) return false;
        std::size_t end = piece.find('_', cur);
        out[i] = leadingNumber(
            std::string_view(piece).substr(cur, end == std::string::npos ? std::string::npos : end - cur));
        cur = end == std::string::npos ? piece.size() + 1 : end + 1;
    }
    return true;
}
}  // namespace

int Compiler::handleGoesData(const Stmt& s) {
    Params p(s);
    auto r = record(53, 176);
    st16(r, 4, resolveParamRef(p.word(1)));
    r[172] = reserveLocations(1);
    buildGate("GOESData %s", build_.rejectSatellite);
    const std::string name = p.text(2);
    std::size_t pos = tables_.size();
    for (std::size_t i = 0; i < tables_.size(); ++i)
        if (sameName(name, tables_[i].name)) { pos = i; break; }
    if (pos == tables_.size()) {
        reportError("Could not find DataTable %s", name.c_str());
        return -1;
    }
    if (pos == 0) {
        reportError("Invalid Table: %s, can not be Public or Status", name.c_str());
        return 0;
    }
    st16(r, 8, uint32_t(pos));
    st16(r, 6, resolveParamRef(p.word(3)));
    const uint8_t buffer = uint8_t(p.value(4)), format = uint8_t(p.value(5));
    r[173] = buffer;
    if (buffer > 3 && buffer != 9) reportError("Buffer Option can only be 0-3 or 9.");
    r[174] = format;
    uint32_t total = 0;
    const std::vector<FieldRec>& fields = tables_[pos].fields;
    for (std::size_t j = 0; j < fields.size(); ++j) {
        if (j >= kGoesSlots) {
            reportError("Number of fields in table can't exceed %d ", int(kGoesSlots));
            return -1;
        }
        const FieldRec& f = fields[j];
        total += f.count;
        const std::size_t slot = 12 + 16 * j;
        uint16_t value = 0;
        std::size_t colon = f.desc.find(':');
        if (colon != std::string::npos) {
            std::string text = f.desc.substr(colon + 1);
            if (format == 9) {
                value = uint16_t(std::strtoul(text.c_str(), nullptr, 10));
            } else {
                if (text.size() > kGoesSlotText) {
                    reportError("Field Chacters can not exceed %d", int(kGoesSlotText));
                    return -1;
                }
                std::memcpy(&r[slot + 2], text.data(), text.size());
                value = uint16_t(text.size());
            }
            // A compression value (format 9) or a prefix text stands for one value.
            if (f.count > 1) {
                reportError("compression/prefix tbl field can not be an array");
                return -1;
            }
        }
        st16(r, slot, value);
    }
    st16(r, 10, total);
    if (format > 9) reportError("Invalid data format parameter.");
    storeRecord(r);
    return 1;
}

int Compiler::handleGoesStatus(const Stmt& s) {
    static constexpr uint8_t kNeeded[8] = {4, 13, 14, 1, 10, 1, 1, 0};
    static constexpr uint8_t kReply[8] = {3, 17, 18, 0, 12, 1, 1, 0};
    Params p(s);
    auto r = record(54, 10);
    const uint8_t command = uint8_t(p.value(2));
    r[9] = command;
    if (command < 8) {
        r[8] = kNeeded[command];
        r[7] = kReply[command];
    }
    st16(r, 4, resolveParamRef(p.word(1)));
    buildGate("GOESStatus %s", build_.rejectSatellite);
    if (command >= 8) {
        reportError("Invalid GOESStatus command %d, must be 0..7.", int(command));
    } else if ((decodeParamRef(p.word(1), "Dest") >> 8) < kNeeded[command]) {
        reportError("%s requires a dest array with at least %d elements.", "GOESStatus", int(kNeeded[command]));
    }
    storeRecord(r);
    return 1;
}

int Compiler::handleGoesSetup(const Stmt& s) {
    Params p(s);
    buildGate("GOESSetup %s", build_.rejectSatellite);
    auto r = record(55, 40);
    st16(r, 4, resolveParamRef(p.word(1)));
    const uint32_t id = p.word(2);
    if (id & 1) reportError("PlatFormID = %x must be an even address", unsigned(id));
    const uint8_t window = uint8_t(p.value(3));
    if (window == 0 || window > 120) reportError("Invalid MsgWindow = %d only 1 to 120 are accepted", int(window));
    const uint16_t stChannel = uint16_t(p.value(4)), stBaud = uint16_t(p.value(5));
    const uint16_t rChannel = uint16_t(p.value(6)), rBaud = uint16_t(p.value(7));
    if (baudCode(stBaud) != 0) {
        if (stChannel > 566) reportError("STChannel %d must be 0-566", int(stChannel));
    } else {
        reportError("Invalid STBaud %d must be 100,300 or 1200", int(stBaud));
    }
    if (baudCode(rBaud) != 0) {
        if (rChannel > 566) reportError("RChannel %d must be 0-566", int(rChannel));
    } else {
        reportError("Invalid STBaud %d must be 100,300 or 1200", int(rBaud));
    }

    // The interval texts follow the seven parameters before them.
    const char* const kMissing = "Invalid or missing string parameters for STInterval,STOffset,RInterval";
    std::string rest = p.text(8);
    std::size_t at = rest.find('(');
    at = at == std::string::npos ? 0 : at + 1;
    for (int commas = 0, depth = 0; at < rest.size() && commas < 7; ++at) {
        if (rest[at] == '(') ++depth;
        else if (rest[at] == ')') --depth;
        else if (rest[at] == ',' && depth == 0) ++commas;
    }
    std::string text = at < rest.size() ? std::string(skipBlanks(rest.substr(at))) : std::string();
    if (text.size() > 100) {
        reportError("%s", kMissing);
        return -1;
    }
    std::vector<std::string> pieces;
    for (std::size_t cur = 0; cur <= text.size();) {
        std::size_t comma = text.find(',', cur);
        pieces.push_back(text.substr(cur, comma == std::string::npos ? std::string::npos : comma - cur));
        if (comma == std::string::npos) break;
        cur = comma + 1;
    }
    std::size_t first = 0;
    for (int tries = 0; tries < 2 && first < pieces.size() && trim(pieces[first]).size() < 5; ++tries) ++first;
    if (first + 2 >= pieces.size()) {
        reportError("%s", kMissing);
        return -1;
    }
    auto clean = [](std::string piece, bool toParen) {
        if (toParen) piece = piece.substr(0, piece.find(')'));
        piece = trim(piece);
        if (!piece.empty() && piece[0] == '"') piece.erase(0, 1);
        if (!piece.empty() && piece.back() == '"') piece.pop_back();
        return piece;
    };
    uint8_t st[4], off[3], ri[3];
    if (!splitNumbers(clean(pieces[first], false), 4, st)) {
        reportError("Invalid STInterval string must be in the format xx_xx_xx_xx");
        return -1;
    }
    if (st[0] > 14) reportError("Invalid STInterval Days %d must be 0-14", int(st[0]));
    if (st[1] > 23) reportError("Invalid STInterval Hours %d must be 0-23", int(st[1]));
    if (st[2] > 59) reportError("Invalid STInterval Minutes %d must be 0-59", int(st[2]));
    if (st[3] > 59) reportError("Invalid STInterval Seconds %d must be 0-59", int(st[3]));
    if (st[0] == 14 && (st[1] || st[2] || st[3])) reportError("Interval can not be greater than 14 days");
    if (st[0] == 0 && st[1] == 0 && st[2] < 10) reportError("Interval must be greater than 10 minutes");
    if (!splitNumbers(clean(pieces[first + 1], false), 3, off)) {
        reportError("Invalid STOffset string must be in the format xx_xx_xx");
        return -1;
    }
    if (off[0] > 23) reportError("Invalid STOffset Hours %d must be 0-23", int(off[0]));
    if (off[1] > 59) reportError("Invalid STOffset Minutes %d must be 0-59", int(off[1]));
    if (off[2] > 59) reportError("Invalid STOffset Seconds %d must be 0-59", int(off[2]));
    if (!splitNumbers(clean(pieces[first + 2], true), 3, ri)) {
        reportError("Invalid RInterval string must be in the format xx_xx_xx");
        return -1;
    }
    if (ri[0] > 24) reportError("Invalid R_Interval Hours %d must be 0-24", int(ri[0]));
    if (ri[1] > 59) reportError("Invalid R_Interval Minutes %d must be 0-59", int(ri[1]));
    if (ri[2] > 59) reportError("Invalid R_Interval Seconds %d must be 0-59", int(ri[2]));
    if (ri[0] == 24 && (ri[1] || ri[2])) reportError("R_Interval can not be greater than 24 Hours");
    if (ri[0] == 0 && ri[1] < 10) reportError("Interval must be greater than 10 Minutes");

    r[6] = 2;
    r[7] = baudCode(stBaud);
    st16be(r, 8, stChannel);
    std::memcpy(&r[10], st, 4);
    std::memcpy(&r[14], off, 3);
    r[17] = window;
    st16be(r, 20, checksum(r, 6, 19));
    r[22] = 3;
    r[23] = baudCode(rBaud);
    st16be(r, 24, rChannel);
    std::memcpy(&r[26], ri, 3);
    st16be(r, 30, checksum(r, 22, 29));
    r[32] = 1;
    st16be(r, 33, id >> 16);
    st16be(r, 35, id & 0xFFFF);
    st16be(r, 37, checksum(r, 32, 36));
    storeRecord(r);
    return 1;
}

int Compiler::handleGoesGps(const Stmt& s) {
    Params p(s);
    buildGate("GOESgpsData %s", build_.rejectSatellite);
    auto r = record(56, 8);
    st16(r, 4, resolveParamRef(p.word(1)));
    int first = decodeParamRef(p.word(1), "Array1") >> 8;
    if (first < 6) reportError("First array %d must be at least 6", first);
    st16(r, 6, resolveParamRef(p.word(2)));
    int second = decodeParamRef(p.word(2), "Array2") >> 8;
    if (second < 7) reportError("Second array %d must be at least 7", second);
    storeRecord(r);
    return 1;
}

}  // namespace lumacomp
