#include "quorvel/ui/WizardSettings.h"

#include "PageTexts.h"
#include "quorvel/netmap/QelDeviceOptions.h"
#include "quorvel/ui/WizardCodes.h"

#include "qel/platform/codepage.h"

#include <algorithm>

namespace quorvel {

namespace wizardsettings_detail {

int Code(TOvsDevType t) { return TOrvaneDevice::DevTypeToInt(t); }
TOvsDevType Type(int code) { return TOrvaneDevice::IntToDevType(code); }

bool Listed(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Logger types whose maximum baud rate shows as 115200: LX104, LX109, LX116,
// LX119, LX113, LX122c, LX108, LX104c.
bool Shows115200(TOvsDevType t) {
    switch (Code(t)) {
    case 44: case 52: case 54: case 60: case 63: case 64: case 66: case 67: return true;
    default: return false;
    }
}

}  // namespace wizardsettings_detail

void TWizardControls::Reset() {
    *this = TWizardControls();
    BaudRate.Reset(9600);
    TrellanAddress.Reset("1");
    SecurityCode.Reset("0");
    NX213Network.Reset(0);
}

void TWizardControls::UserPhoneNumber(const std::string& number) {
    TapiPhoneNumber.User(number);
    ModemPhoneNumber.User(number);
}

void TWizardControls::UserModemExtraResp(std::uint32_t ms) {
    TapiExtraResp.User(ms);
    ModemExtraResp.User(ms);
}

void TWizardControls::FillFromPath(const TComPath& path, bool editMode,
                                   const std::function<std::string(const std::string&)>& friendlyName) {
    auto fill = [editMode](auto& control, const auto& value) {
        control.Quiet(value);
        if (editMode) control.Marked = true;
    };
    const std::string port = friendlyName ? friendlyName(path.ComPort) : path.ComPort;
    fill(BaudRate, path.BaudRate);
    fill(TrellanAddress, std::to_string(path.TrellanID));
    fill(SecurityCode, path.SecurityCode);
    fill(EncryptionKey, path.TrellanEncryptionKey);
    fill(ExtraResponseTime, path.ExtraResponseTime);
    fill(MaxTimeOnline, path.MaxTimeOnline);
    switch (path.ComType) {
    case TComType::ctDirect:
    case TComType::ctNX221:
    case TComType::ctNX213:
    case TComType::ctPhoneModem:
    case TComType::ctNx205:
        fill(ComPort, port);
        fill(ComDelay, path.delayCommsAfterOpen);
        break;
    case TComType::ctIP: fill(IPAddress, path.IPAddress); break;
    default: break;
    }
    switch (path.ComType) {
    case TComType::ctNX213:
        fill(NX213Network, path.NX213NetworkID);
        fill(NX213Radio, path.NX213RadioID);
        break;
    case TComType::ctPhoneModem:
        fill(Modem, path.Modem);
        fill(TapiPhoneNumber, path.PhoneNum);
        fill(ModemPhoneNumber, path.PhoneNum);
        fill(ModemExtraResp, path.PhoneExtraRespTime);
        break;
    case TComType::ctTAPI:
        fill(UseTapiDialing, path.UseTapiDialing);
        fill(TapiLine, path.TapiLine);
        fill(TapiPhoneNumber, path.PhoneNum);
        fill(ModemPhoneNumber, path.PhoneNum);
        fill(TapiAreaCode, path.TapiAreaCode);
        fill(TapiCountry, path.TapiCountry.countryName + "=" + std::to_string(path.TapiCountry.countryCode));
        fill(TapiExtraResp, path.PhoneExtraRespTime);
        break;
    case TComType::ctNx205: fill(NX205Address, path.NX205Address); break;
    default: break;
    }
}

std::uint32_t FieldNumber(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    std::uint64_t v = 0;
    for (char c : text) v = std::min<std::uint64_t>(v * 10 + std::uint64_t(c - '0'), 0xFFFFFFFFull);
    return std::uint32_t(v);
}

void TWizardControls::FillComPath(TComPath& p, const TPathFillContext& ctx) const {
    p.StationName = ctx.StationName;
    p.StationType = ctx.LoggerType;
    p.ComType = ctx.ComType;
    p.BaudRate = BaudRate.Value;
    p.SecurityCode = SecurityCode.Value;
    p.TrellanEncryptionKey = EncryptionKey.Value;
    p.TrellanID = FieldNumber(TrellanAddress.Value);
    p.ExtraResponseTime = ExtraResponseTime.Value;
    p.MaxTimeOnline = MaxTimeOnline.Value;
    p.delayCommsAfterOpen = ComDelay.Value;
    if (ctx.UseUpdateTableDefsDefault)
        p.SetTableDefsPolicy(ctx.AutoUpdateTableDefs ? 2 : 1);
    else if (TableDefsPolicy)
        p.SetTableDefsPolicy(*TableDefsPolicy);
    // The box shows friendly names; the path holds the port's name.
    const std::string portName = ctx.PortName ? ctx.PortName(ComPort.Value) : std::string();
    const std::string comPort = portName.empty() ? ComPort.Value : portName;
    switch (p.ComType) {
        case TComType::ctIP:
            p.IPAddress = IPAddress.Value;
            break;
        case TComType::ctNX221:
            p.ComPort = comPort;
            p.RFRepeaterList = ctx.RepeaterList;
            break;
        case TComType::ctNX213:
            p.ComPort = comPort;
            p.NX213NetworkID = NX213Network.Value;
            p.NX213RadioID = NX213Radio.Value;
            break;
        case TComType::ctPhoneModem:
            p.ComPort = comPort;
            p.Modem = Modem.Value;
            p.PhoneNum = ModemPhoneNumber.Value;
            p.PhoneExtraRespTime = ModemExtraResp.Value;
            break;
        case TComType::ctTAPI:
            p.TapiLine = TapiLine.Value;
            p.PhoneNum = TapiPhoneNumber.Value;
            p.PhoneExtraRespTime = TapiExtraResp.Value;
            p.UseTapiDialing = UseTapiDialing.Value;
            try {
                p.TapiCountry = TQelDeviceOptions::parseCountryItemText(TapiCountry.Value);
            } catch (const std::exception&) {
                // no country chosen: the path keeps its own
            }
            p.TapiAreaCode = TapiAreaCode.Value;
            break;
        case TComType::ctNx205:
            p.ComPort = comPort;
            p.NX205Address = NX205Address.Value;
            break;
        default:
            p.ComPort = comPort;
            break;
    }
}

bool ApplyDefaultSettings(TWizardControls& c, TOvsDevType head, TQelStream& reply, std::uint32_t outcome,
                          const TDefaultsContext& ctx) {
    using namespace wizardsettings_detail;
    if (outcome != 1) return false;
    const bool forLogger = TNetMapSummary::isApplicableToLogger(head);
    const int headCode = Code(head);
    // Each entry holds at least its id and its outcome.
    const std::uint32_t count =
        std::min<std::uint64_t>(reply.readUInt31(), reply.Remaining() / 8);
    for (std::uint32_t i = 0; i < count && reply.Remaining() >= 8; ++i) {
        const std::uint32_t id = reply.readUInt31();
        const std::uint32_t entryOutcome = reply.readUInt31();
        if (entryOutcome != 1) continue;
        if (reply.Remaining() < 4) break;
        const std::int32_t length = reply.readInt4(true);
        if (length < 0 || std::size_t(length) > reply.Remaining()) break;
        TQelStream v(reply.Memory() + reply.Position(), std::size_t(length));
        reply.SetPosition(reply.Position() + std::size_t(length));
        if (forLogger && id < 256) c.SupportedSettingIds.set(id);
        switch (id) {
            case wsMaxTimeOnline:
                if (forLogger) c.MaxTimeOnline.Default(v.readUInt4(true));
                if (!ctx.IncludeMaxTimeOnline) c.SupportedSettingIds.reset(wsMaxTimeOnline);
                break;
            case wsExtraRespTime: {
                const std::uint32_t ms = v.readUInt4(true);
                if (forLogger) c.ExtraResponseTime.Default(ms);
                if (headCode == wdPhoneModem || headCode == wdTapiPort) {
                    c.TapiExtraResp.Default(ms);
                    c.ModemExtraResp.Default(ms);
                }
                break;
            }
            case wsCollectSched: {
                const bool on = v.readBool();
                const std::int64_t base = v.readInt8();
                const std::uint32_t interval = v.readUInt4(true), primary = v.readUInt4(true);
                const std::uint32_t retries = v.readUInt31(), secondary = v.readUInt4(true);
                c.ScheduleOn.Default(on);
                c.ScheduleBase.Quiet(base);  // the base even into a marked picker
                c.ScheduleInterval.Default(interval);
                c.PrimaryInterval.Default(primary);
                c.PrimaryRetries.Default(retries);
                c.SecondaryInterval.Default(secondary);
                break;
            }
            case wsSecurityCode:
                if (forLogger) c.SecurityCode.Default(v.readAsciiString());
                break;
            case wsSwitchId:
                if (headCode == wdNX205Remote) c.NX205Address.Default(v.readByte());
                break;
            case wsComPortId: {
                const std::string port = v.readAsciiString();
                if (headCode == wdComPort) {
                    const std::string name = ctx.FriendlyName ? ctx.FriendlyName(port) : port;
                    if (Listed(ctx.ComPorts, name)) c.ComPort.Default(name);
                } else if (headCode == wdTapiPort && Listed(ctx.TapiLines, port)) {
                    c.TapiLine.Default(port);
                }
                break;
            }
            case wsTimeZoneDiff:
                c.ClockOffset.Default(v.readInt4(true));
                break;
            case wsPhoneModemType: {
                const std::string modem = qel::platform::codepage::utf16_to_utf8(v.readUnicodeString());
                if (Listed(ctx.Modems, modem)) c.Modem.Default(modem);
                break;
            }
            case wsTrellanNodeIdentifier: {
                // Even 0, which the page's check refuses: the user is then
                // asked for the address set on the datalogger.
                const std::uint16_t address = v.readUint2();
                if (forLogger) c.TrellanAddress.Default(std::to_string(address));
                break;
            }
            case wsUseTapiDialingProperties:
                c.UseTapiDialing.Default(v.readBool());
                break;
            case wsTapiCountryCode: {
                const std::uint32_t code = v.readUInt31();
                const std::string name = v.readAsciiString();
                c.TapiCountry.Default(name + "=" + std::to_string(code));
                break;
            }
            case wsTapiAreaCode:
                c.TapiAreaCode.Default(v.readAsciiString());
                break;
            case wsSecondaryCollectScheduleEnabled:
                c.SecondaryEnabled.Default(v.readBool());
                break;
            case wsMaxBaudRate: {
                const std::uint32_t rate = v.readUInt4(true);
                c.AllowedBauds &= getDeviceBaudMask(head);
                if (forLogger) c.BaudRate.Default(Shows115200(ctx.LoggerType) ? 115200 : rate);
                break;
            }
            case wsNX213NetworkId:
                c.NX213Network.Default(v.readByte());
                break;
            case wsNX213RadioId:
                c.NX213Radio.Default(v.readUint2());
                break;
            case wsTableDefsPolicy:
                c.TableDefsPolicy = v.readUInt4(true);
                break;
            case wsDelayCommsAfterOpen: {
                const std::uint32_t ms = v.readUInt4(true);
                if (!c.ComDelay.Marked || ctx.ComType != TComType::ctDirect) c.ComDelay.Quiet(ms);
                break;
            }
            case wsTrellanEncryptionKey:
                if (TOrvaneDevice::IsALogger(head))
                    c.EncryptionKey.Default(v.readAsciiString());
                else
                    c.SupportedSettingIds.reset(wsTrellanEncryptionKey);
                break;
            default:
                break;
        }
    }
    return forLogger;
}

std::vector<std::vector<TOvsDevType>> DefaultSettingsChains(TComType comType, TOvsDevType loggerType,
                                                            bool serverSupportsTapi) {
    using namespace wizardsettings_detail;
    std::vector<std::vector<TOvsDevType>> sent;
    std::vector<TOvsDevType> chain;
    auto front = [&](int code) {
        chain.insert(chain.begin(), Type(code));
        sent.push_back(chain);
    };
    switch (comType) {
        case TComType::ctDirect:
            front(wdComPort);
            break;
        case TComType::ctIP:
            front(wdIPPort);
            break;
        case TComType::ctNX221:
            front(wdComPort), front(wdNX221Base), front(wdNX221Remote);
            break;
        case TComType::ctNX213:
            front(wdComPort), front(wdNX213Base), front(wdNX213Remote);
            break;
        case TComType::ctNx205:
            front(wdComPort), front(wdNX205Base), front(wdNX205Remote);
            break;
        case TComType::ctPhoneModem:
        case TComType::ctTAPI:
            if (serverSupportsTapi) {
                front(wdTapiPort), front(wdTapiRemote);
                chain.clear();
            }
            front(wdComPort), front(wdPhoneModem);
            break;
        default:
            return sent;
    }
    if (TOrvaneDevice::IsTrellanLogger(loggerType)) front(wdTrellanPort);
    if (loggerType != TOvsDevType::ldiNull) front(Code(loggerType));
    return sent;
}

TSettingsFields SettingsFieldsShown(const std::bitset<256>& ids, bool includeMaxTimeOnline) {
    TSettingsFields f;
    f.BaudRate = ids.test(wsMaxBaudRate);
    f.Address = ids.test(wsTrellanNodeIdentifier);
    f.ExtraResponse = ids.test(wsExtraRespTime);
    f.MaxTimeOnline = ids.test(wsMaxTimeOnline) && includeMaxTimeOnline;
    f.SecurityCode = ids.test(wsSecurityCode);
    f.EncryptionKey = ids.test(wsTrellanEncryptionKey);
    return f;
}

std::string BaudRateHelpText(TOvsDevType loggerType) {
    const std::string help = pagetext::Tr("STR_BaudRateHelp", "KiroWizardForm",
                                          "Select the baud rate that will be used in communicating with the "
                                          "datalogger. ");
    if (IsLX105(loggerType))
        return help + pagetext::Tr("STR_BaudRateHelp_LX105", "KiroWizardForm",
                                   "Note: If using NX214s in a transparent mode, set the baud rate here and in the "
                                   "radio to 38,400 bps.");
    return help + pagetext::Tr("STR_BaudRateHelp_NX224", "KiroWizardForm",
                               "Note: The max baud rate for NX224 interfaces is 19,200 bps.  The max for NX225 is "
                               "38,400 bps.");
}

std::string TrellanAddressMessage(const std::string& text) {
    const std::string enter = pagetext::Tr("STR_EnterTrellanAddr", "KiroWizardForm", "Enter the datalogger's Trellan address.");
    if (text.empty()) return enter;
    if (text.find_first_not_of('0') == std::string::npos)
        return pagetext::Tr("STR_0isInvalidTrellanAddr", "KiroWizardForm", "0 is an invalid Trellan Address.") +
               "\r\n" + enter;
    return {};
}

}  // namespace quorvel
