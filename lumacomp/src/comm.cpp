// Pass-2 handlers of the communication instructions: printing to a port,
// value exchange with other loggers, status writes, ModBus, SDI-12, serial
// input and the identify answer.
#include <cstdio>
#include <cstring>

#include "compiler.h"
#include "params.h"
#include "text_util.h"

namespace lumacomp {

namespace {
constexpr uint16_t kMaxAddress = 4094;
constexpr int kPrintItems = 5;
constexpr std::size_t kPrintText = 19;

bool badAddress(uint16_t a) { return a == 0 || a > kMaxAddress; }

void putText(std::vector<uint8_t>& r, std::size_t at, const std::string& text) {
    std::memcpy(&r[at], text.data(), text.size());
    r[at + text.size()] = 0;
}
}  // namespace

int Compiler::handlePrint(const Stmt& s) {
    const std::string text = Params(s).text(1);
    auto r = record(33, 130);
    int counter = 0;
    bool portSeen = false, baudSeen = false;
    int64_t portIndex = 0;
    std::size_t pos = 0;
    for (bool listEnds = false; !listEnds;) {
        if (!portSeen && counter > 0) reportError("Invalid Port.");
        else if (!baudSeen && counter > 0) reportError("Invalid baudrate.");
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == ',')) ++pos;
        if (counter == 0 && pos < text.size() && text[pos] == '(') ++pos;
        if (pos >= text.size() || text[pos] == ')') break;
        if (counter == kPrintItems) {
            reportError("Too many parameters in Print(), max is %d.", kPrintItems);
            break;
        }
        uint8_t separator = 0;
        bool takesSlot = true;
        if (text[pos] == '"') {
            std::size_t close = text.find('"', pos + 1);
            std::string quoted = text.substr(pos + 1, close == std::string::npos ? std::string::npos : close - pos - 1);
            r[118 + std::size_t(counter)] = 1;
            if (quoted.size() > kPrintText)
                reportError("Print string %s is too long, max is %d.", quoted.c_str(), int(kPrintText));
            else
                putText(r, 18 + 20 * std::size_t(counter), quoted);
            pos = close == std::string::npos ? text.size() : close + 1;
            while (pos < text.size() && text[pos] != ',' && text[pos] != ';') ++pos;
            if (pos < text.size()) separator = uint8_t(text[pos++]);
        } else {
            std::string item;
            int level = 0;
            for (; pos < text.size(); ++pos) {
                char c = text[pos];
                if (c == '(') {
                    ++level;
                } else if (c == ')') {
                    if (level == 0) { listEnds = true; break; }
                    --level;
                } else if ((c == ',' || c == ';') && level == 0) {
                    separator = uint8_t(c);
                    ++pos;
                    break;
                }
                item += upper(c);
            }
            int code = 0;
            if (std::sscanf(item.c_str(), "CHR$(%d)", &code) == 1) {
                r[118 + std::size_t(counter)] = 2;
                r[18 + 20 * std::size_t(counter)] = uint8_t(code);
            } else {
                uint16_t ref = kRefScratch;
                const bool isPort = !portSeen, isBaud = portSeen && !baudSeen;
                compileParam(item, kModeValue, !isPort, ref);
                if (isPort || isBaud) {
                    takesSlot = false;
                    EvalResult e = evaluate(ref);
                    int32_t v = e.ok ? toInt32(double(e.value)) : 0;
                    if (isPort) {
                        portSeen = true;
                        portIndex = v < 0 ? -int64_t(v) - 1 : int64_t(v) - 1;
                        r[129] = v < 0 ? 1 : 0;
                        if (item.find("C1") != std::string::npos || item.find("C2") != std::string::npos)
                            portIndex += 2;
                        if (portIndex > 3 || portIndex < 0)
                            reportError("Invalid Port %lld.", static_cast<long long>(portIndex + 1));
                        r[128] = uint8_t(int8_t(portIndex));
                    } else {
                        baudSeen = true;
                        st16(r, 16, uint32_t(v));
                        if (v != 1200 && v != 2400 && v != 4800 && v != 9600) reportError("Invalid baud rate %d.", v);
                        if (portIndex == 0 && v != 9600) reportError("RF port must use baud rate of 9600.");
                    }
                } else {
                    st16(r, 4 + 2 * std::size_t(counter), ref);
                }
            }
        }
        if (takesSlot) {
            r[123 + std::size_t(counter)] = separator;
            ++counter;
        }
    }
    st16(r, 14, uint32_t(counter));
    storeRecord(r);
    return 1;
}

// GetValue and SetValue.
int Compiler::handleValueExchange(const Stmt& s) {
    const bool get = s.instruction() == 78;
    Params p(s);
    auto r = record(get ? 49 : 48, get ? 62 : 64);
    uint16_t ref1 = resolveParamRef(p.word(1));
    uint16_t loc2 = decodeParamRef(p.word(2), get ? "Input Location Dst" : "Output Location Src");
    uint16_t ref3 = resolveParamRef(p.word(3));
    const std::string field = p.text(4);
    if (field.empty() || field.size() > 16) {
        reportError("Invalid FieldName string. The Max characters is %d & Min is 1).", 16);
        return 0;
    }
    uint8_t port = uint8_t(uint32_t(p.value(5)) - 1);
    if (port > 1) reportError("Invalid Port %d must be either 1-RF or 2-RS232.", port + 1);
    uint16_t host = uint16_t(p.value(6)), repeater = uint16_t(p.value(7));
    if (badAddress(host)) reportError("Invalid host address %d must greater than zero or less than 4095.", int(host));
    if (badAddress(repeater))
        reportError("Invalid repeater address %d must be (0 < address < 4095).", int(repeater));
    std::vector<uint8_t> packet(21 + field.size(), 0);
    st16be(packet, 0, 0xA000u | repeater);
    st16be(packet, 2, repeater);
    st16be(packet, 4, 0x1000u | host);
    st16be(packet, 6, host);
    packet[8] = get ? 26 : 27;
    packet[9] = 1;
    st16be(packet, 10, p.word(8));
    std::memcpy(&packet[12], "Public", 7);
    packet[19] = 9;
    std::memcpy(&packet[20], field.data(), field.size());
    if (get) {
        st16(r, 4, ref1);
        st16(r, 6, ref3);
        st16(r, 8, loc2);
        st16(r, 10, host);
        st16(r, 12, repeater);
        std::memcpy(&r[14], packet.data(), packet.size());
        r[60] = uint8_t(packet.size());
        r[61] = port;
    } else {
        st16(r, 4, host);
        st16(r, 6, repeater);
        std::memcpy(&r[8], packet.data(), packet.size());
        st16(r, 54, ref1);
        st16(r, 56, ref3);
        st16(r, 58, loc2);
        st16(r, 60, uint32_t(packet.size()));
        r[62] = port;
    }
    storeRecord(r);
    return 1;
}

int Compiler::handleSendGetData(const Stmt& s) {
    interruptCheck();
    Params p(s);
    auto r = record(38, 30);
    st16(r, 4, resolveParamRef(p.word(1)));
    uint16_t dest = decodeParamRef(p.word(2), "Input Dest");
    st16(r, 6, dest);
    if ((dest >> 8) > 17)
        reportError("The LX105f cannot get %d number of variables, must be <= %d.", dest >> 8, 17);
    uint16_t src = decodeParamRef(p.word(3), "Output Source");
    st16(r, 8, src);
    if ((src >> 8) > 48)
        reportError("The LX105f cannot send %d number of variables, must be <= %d.", src >> 8, 48);
    uint8_t port = uint8_t(uint32_t(p.value(4)) - 1);
    if (port > 1) reportError("Invalid Port %d must be either 1->RF or 2->RS232.", port + 1);
    uint16_t host = uint16_t(p.value(5)), repeater = uint16_t(p.value(6));
    if (badAddress(host)) reportError("Invalid host address %d must be (0 < address < 4095).", int(host));
    st16(r, 14, 0x1000u | host);
    if (badAddress(repeater))
        reportError("Invalid repeater address %d must be (0 < address < 4095).", int(repeater));
    st16(r, 10, 0xB000u | repeater);
    st16(r, 18, 0x2200);
    st16(r, 20, p.word(7));
    st16(r, 24, dest >> 8);
    st16(r, 26, src >> 8);
    r[28] = port;
    storeRecord(r);
    return 1;
}

int Compiler::handleReadSendGetInfo(const Stmt& s) {
    Params p(s);
    auto r = record(47, 8);
    st16(r, 4, resolveParamRef(p.word(1)));
    int32_t port = p.value(2);
    if (port == 0 || port > 2) reportError("Invalid Port: %d, must be 1 or 2.", port);
    st16(r, 6, uint32_t(port) - 1);
    storeRecord(r);
    return 1;
}

int Compiler::handleSendData(const Stmt& s) {
    buildGate("SendData %s  S version", false);
    interruptCheck();
    Params p(s);
    uint8_t port = uint8_t(uint32_t(p.value(1)) - 1);
    if (port > 1) reportError("Invalid Port %d must be either 1-RF or 2-RS232.", port + 1);
    uint16_t host = uint16_t(p.value(3));
    if (badAddress(host)) reportError("Invalid host address %d must be must be (0 < address < 4095).", int(host));
    uint16_t neighbour = uint16_t(p.value(2));
    if (neighbour == 0xFFFF) neighbour = host;
    else if (badAddress(neighbour))
        reportError("Invalid Neighbor address %d must be (0 < address < 4095).", int(neighbour));
    const std::string name = p.text(4);
    std::size_t table = tables_.size();
    for (std::size_t i = 0; i < tables_.size(); ++i)
        if (sameName(name, tables_[i].name)) { table = i; break; }
    if (table == tables_.size() && !sameText(trim(name), "Public")) {
        reportError("Table %s, not found", name.c_str());
        return 0;
    }
    auto r = record(62, 26);
    st16(r, 4, host);
    st16(r, 6, neighbour);
    st16(r, 8, uint32_t(table));
    st16be(r, 10, 0x8000u | (neighbour & 0xFFFu));
    st16be(r, 12, 0x2000u | (neighbour & 0xFFFu));
    st16be(r, 14, 0x1000u | (host & 0xFFFu));
    st16be(r, 16, host & 0xFFFu);
    st16be(r, 18, 0x1401);
    r[25] = port;
    storeRecord(r);
    return 1;
}

int Compiler::handleSetStatus(const Stmt& s) {
    static const char* const kModes[8] = {"RF_ON", "RFpinEn", "RF1_Sec", "RF8_Sec", "RF1S_LH", "RF8S_LH", "NO_RF", ""};
    Params p(s);
    const std::string name = p.text(1);
    unsigned offset = 0;
    const StatusField* field = nullptr;
    for (const StatusField& f : kStatus) {
        if (sameText(f.name, name)) { field = &f; break; }
        if (!(f.type & 0x80)) offset += kTypeSize[f.type & 0x7F] * f.count;
    }
    if (!field) {
        reportError("Field %s not found in status table.", name.c_str());
        return 0;
    }
    auto r = record(50, 16);
    r[6] = field->type;
    r[7] = uint8_t(offset);
    if ((field->type & 0x7F) == 11) {
        if (sameText(field->name, "RFPwrMode")) {
            EvalResult e = evaluate(resolveParamRef(p.word(2)));
            int32_t v = e.ok ? toInt32(double(e.value)) : -1;
            if (v < 0 || v > 7) reportError("Invalid setting for %s.", name.c_str());
            else putText(r, 8, kModes[v]);
        }
    } else {
        st16(r, 4, p.raw(2));
    }
    if (field->type & 0x80) reportError("Field %s cannot be written to.", name.c_str());
    storeRecord(r);
    return 1;
}

int Compiler::handleRFPortTest(const Stmt& s) {
    auto r = record(51, 6);
    st16(r, 4, resolveParamRef(Params(s).word(1)));
    storeRecord(r);
    return 1;
}

// ModBusMaster and ModBusSlave share one record and one set of checks.
int Compiler::handleModBus(const Stmt& s) {
    const bool masterRow = s.instruction() == 92;
    Params p(s);
    const int b = masterRow ? 1 : 0;  // the master's parameters sit one place later
    auto r = record(63, 28);
    st16(r, 8, resolveParamRef(p.word(3 + b)));
    buildGate("Modbus Instruction %s", false);
    int16_t comPort = int16_t(uint32_t(p.value(1 + b)) - 1);
    st16(r, 10, uint16_t(comPort));
    if (comPort < 0 || comPort > 2) reportError("ComPort %d illegal.", comPort + 1);
    uint16_t baud = uint16_t(p.value(2 + b));
    st16(r, 14, baud);
    if (baud != 1200 && baud != 9600) reportError("Incorrect baud rate, either 9600 or 1200 baud.");
    int64_t f = masterRow ? int64_t(p.value(5)) : 0;
    if (f < 0) {
        f = -f;
        r[27] = 1;
    }
    uint16_t buffer = 0;
    if (f != 0) {
        ++modbusMasters_;
        if (modbusSlaves_[0] || modbusSlaves_[1] || modbusSlaves_[2])
            reportError("Can't use both Slave and Master instructions in one program");
        st16(r, 6, resolveParamRef(p.word(1)));
        st16(r, 18, resolveParamRef(p.word(8)));
        st16(r, 4, resolveParamRef(p.word(6)));
        st16(r, 16, resolveParamRef(p.word(7)));
        r[25] = uint8_t(p.value(9));
        uint16_t timeout = uint16_t(p.value(10));
        st16(r, 20, timeout);
        if (timeout > 6500) reportError("TimeOut must be less than 65 seconds.");
        int64_t type = f / 100, function = f % 100;
        r[26] = uint8_t(type);
        if (type > 5) reportError("Modbus Data types %d not supported, 0..5 are supported.", int(type));
        st16(r, 12, uint32_t(function));
        switch (function) {
        case 1: case 2: case 5: case 6: case 15: buffer = 16; break;
        case 3: case 4: case 16: buffer = 76; break;
        default: reportError("ModBus function %d is illegal, 1..6,15,16 are legal.", int(function));
        }
    } else {
        if (comPort >= 0 && comPort <= 2) {
            if (modbusSlaves_[comPort] > 0)
                reportError("Only one ModBusSlave() instruction can be used for this COM port");
            ++modbusSlaves_[comPort];
        }
        if (modbusMasters_ > 0) reportError("Can't use both Slave and Master instructions in the same program");
        st16(r, 12, 0);
        // A master with function 0 is compiled as a slave from its own
        // parameters, each one place later than the slave's.
        r[27] = (p.word(6 + b) & 0xFF) != 0 ? 1 : 0;
        st16(r, 16, p.word(7 + b) & 0x7FFFFFFFu);
        st16(r, 4, resolveParamRef(p.word(4 + b)));
        int values = decodeParamRef(p.word(4 + b), "ModBusVariable Location Src") >> 8;
        if (values > 15) reportError("Variable array too big for Rx buffer size.");
        buffer = uint16_t(4 * values + 12);
        uint16_t boolRef = resolveParamRef(p.word(5 + b));
        uint16_t boolWord = decodeParamRef(p.word(5 + b), "ModBusBooleanVar Location Src");
        int bools = boolWord >> 8;
        st16(r, 6, boolRef);
        if (bools > 16) reportError("BooleanVar Variable array must be less than 16, or parameter = 0");
        if (4 * bools > buffer) buffer = uint16_t(4 * bools + 12);
        if (boolWord == 0) {
            st16(r, 6, 0);
            if (comPort == 2) reportError("BooleanVar must be defined, C1/C2 are used for modbus communication");
        }
    }
    st16(r, 22, buffer);
    r[24] = reserveLocations(buffer / 4 + 6);
    storeRecord(r);
    return 1;
}

int Compiler::handleSdi12Recorder(const Stmt& s) {
    constexpr std::size_t kMaxCommand = 11;
    Params p(s);
    auto r = record(14, 26);
    interruptCheck();
    st16(r, 4, p.raw(1));
    const std::string text = p.text(2);
    std::string command;
    std::size_t first = text.find('%');
    if (first == std::string::npos) {
        command = text;
    } else {
        std::size_t second = text.find('%', first + 1);
        std::string middle = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        std::size_t digits = 0;
        while (digits < middle.size() && isDigit(middle[digits])) ++digits;
        std::string name = middle.substr(digits);
        if (second != std::string::npos && digits > 0 && !name.empty()) {
            int v = findVariable(name);
            if (v < 0) {
                reportError("Could not find variable %s.", name.c_str());
            } else {
                st16(r, 10, uint8_t(vars_[std::size_t(v)].firstLoc));
                // Any count beyond the longest command gives a command that is too long.
                std::size_t n = 0;
                for (std::size_t i = 0; i < digits && n <= kMaxCommand; ++i) n = n * 10 + std::size_t(middle[i] - '0');
                command = text.substr(0, first) + std::string(std::min<std::size_t>(n, kMaxCommand + 1), '%') +
                          text.substr(second + 1);
            }
        }
    }
    if (command.size() > kMaxCommand) {
        reportError("SDI12 command string too long, (max is %d)", int(kMaxCommand));
        return 0;
    }
    putText(r, 12, command);
    putScaling(r, p, 3, 4, 6, 25, 8, 24);
    storeRecord(r);
    return 1;
}

int Compiler::handleSdi12SensorSetup(const Stmt& s) {
    buildGate("SDI12SensorSetup %s", false);
    Params p(s);
    auto r = record(60, 18);
    uint8_t reps = uint8_t(p.value(1));
    r[10] = reps;
    if (reps < 1 || reps > 20) reportError("Invalid Reps, must be 1..20.");
    st16(r, 4, resolveParamRef(p.word(3)));
    uint16_t response = uint16_t(p.value(4));
    st16(r, 8, response);
    if (response > 99) reportError("Invalid response time, must be 0..99 second");
    int32_t port = p.value(2);
    if (port == 1) r[11] = 0;
    else reportError("Invalid port %d, must be 1", port);
    const bool first = sdiSetup_.empty();
    if (!first) reportError("Cannot Nest or have multiple Sdi12 instructions.");
    r[12] = reserveLocations(3);
    r[13] = reserveLocations(6);
    if (first) sdiSetup_ = r;
    storeRecord(r);
    return 1;
}

int Compiler::handleSdi12SensorResponse(const Stmt& s) {
    buildGate("SDI12SensorResponse %s", false);
    auto r = record(61, 18);
    if (sdiSetup_.empty()) {
        reportError("SDI12SensorReponse must be preceeded by SDI12Setup.");
    } else {
        std::memcpy(&r[4], &sdiSetup_[4], 10);
        uint32_t dest = Params(s).word(1);
        checkRepsFit(dest, 3, sdiSetup_[10]);
        st16(r, 6, resolveParamRef(dest));
    }
    storeRecord(r);
    return 1;
}

int Compiler::handleSerialInput(const Stmt& s) {
    constexpr std::size_t kMaxFilter = 30;
    buildGate("SerialInput %s", false);
    if (serialInputUsed_) {
        reportError("Only one SerialInput can be defined.");
        return -1;
    }
    serialInputUsed_ = true;
    Params p(s);
    const std::string filter = p.text(4);
    if (filter.size() > kMaxFilter) {
        reportError("Filter string %s too long, limit to %d characters", filter.c_str(), int(kMaxFilter + 1));
        return -1;
    }
    auto r = record(57, 48);
    putText(r, 10, filter);
    uint16_t count = uint16_t(p.value(2));
    st16(r, 6, count);
    r[42] = uint8_t(p.value(3));
    checkRepsFit(p.word(1), 1, count);
    st16(r, 4, resolveParamRef(p.word(1)));
    r[43] = reserveLocations(9);
    uint8_t port = uint8_t(p.word(5) & 0x7FFFFFFFu);
    uint16_t baud = uint16_t(p.word(6) & 0x7FFFFFFFu);
    r[44] = port;
    if (port == 0) r[44] = 1;
    else if (port == 2 || port == 4) r[44] = uint8_t(port - 1);
    else reportError("Invalid Port");
    if (baud == 0) baud = 9600;
    st16(r, 8, baud);
    r[45] = reserveLocations(4);
    if (baud != 1200 && baud != 2400 && baud != 4800 && baud != 9600) reportError("Invalid Baudrate");
    storeRecord(r);
    return 1;
}

int Compiler::handleLoggerIdentify(const Stmt& s) {
    constexpr std::size_t kMaxFilter = 4, kMaxResponse = 39;
    if (loggerIdentifyCount_++ > 0) {
        reportError("Only one LoggerIdenify can be defined.");
        return -1;
    }
    Params p(s);
    const std::string filter = p.text(1);
    if (filter.size() > kMaxFilter) {
        reportError("Input identify filter string %s too long, limit to %d characters", filter.c_str(),
                    int(kMaxFilter));
        return -1;
    }
    // Escapes: \n and \r become LF and CR; any other escaped character is
    // dropped and the backslash kept; a backslash at the very end is dropped.
    const std::string raw = p.text(2);
    std::string response;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            response += raw[i];
        } else if (i + 1 < raw.size()) {
            char next = raw[++i];
            response += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
        }
    }
    if (response.size() > kMaxResponse) {
        reportError("Output identify Response string %s too long, limit to %d characters", response.c_str(),
                    int(kMaxResponse));
        return -1;
    }
    auto r = record(58, 50);
    putText(r, 4, filter);
    putText(r, 10, response);
    storeRecord(r);
    return 1;
}

}  // namespace lumacomp
