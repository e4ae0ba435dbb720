// The connection summary of a station: logger, connection, logger settings
// and collection schedule, as headed paragraphs of a summary document.
#include "quorvel/netmap/NetMapManipulator.h"
#include "quorvel/netmap/QelDeviceOptions.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelTypes.h"
#include "quorvel/client/StringLoader.h"

#include <cstdio>

namespace quorvel {

namespace {

const char* const kGroup = "NetMapManipulator";

std::string Tr(const char* key, const char* def) { return GetTranslatedString(key, kGroup, def); }

// Fills the "%d" markers of a translated pattern with the numbers in order.
std::string Fill(const std::string& pattern, std::initializer_list<std::uint32_t> numbers) {
    std::string out;
    auto it = numbers.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd' && it != numbers.end()) {
            out += std::to_string(*it++);
            ++i;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            ++i;  // no text argument here
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string FillText(const std::string& pattern, const std::string& text) {
    const std::size_t at = pattern.find("%s");
    return at == std::string::npos ? pattern : pattern.substr(0, at) + text + pattern.substr(at + 2);
}

struct KindName {
    TComType kind;
    const char* key;
    const char* def;
};

// In the order StrToComType compares them.
const KindName kKindNames[] = {
    {TComType::ctDirect, "STR_Direct", "Direct Connect"},
    {TComType::ctShortHaul, "STR_ShortHaul", "Short Haul"},
    {TComType::ctPhoneModem, "STR_PhoneModem", "Phone Modem"},
    {TComType::ctNX221, "STR_NX221", "NX221/NX212"},
    {TComType::ctNX213, "STR_NX213", "NX219 (Non-Trellan)"},
    {TComType::ctPhoneToNX221, "STR_PhoneToNX221", "Phone to NX221/NX212"},
    {TComType::ctPhoneToNX213, "STR_PhoneToNX213", "Phone to NX219"},
    {TComType::ctTAPI, "STR_TAPI", "TAPI"},
    {TComType::ctTAPIToNX221, "STR_TAPIToNX221", "TAPI to NX221/NX212"},
    {TComType::ctTAPIToNX213, "STR_TAPIToNX213", "TAPI to NX219"},
    {TComType::ctIP, "STR_IP", "IP Port"},
    {TComType::ctNx205, "STR_NX205", "NX205"},
};

}  // namespace

std::string SummaryPlainText(const TSummaryDocument& doc) {
    std::string out;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        if (i) out += "\n";
        for (const auto& run : doc[i]) out += run.text;
    }
    return out;
}

void TNetMapSummary::AddHeading(TSummaryDocument& RichEdit, const std::string& Heading) {
    RichEdit.push_back({{Heading, 10, true, 0}});
}

void TNetMapSummary::AddMidHeading(TSummaryDocument& RichEdit, const std::string& MidHeading) {
    RichEdit.push_back({{"  " + MidHeading, 8, true, 0}});
}

void TNetMapSummary::AddText(TSummaryDocument& RichEdit, const std::string& text) {
    RichEdit.push_back({{"    " + text, 8, false, 0}});
}

void TNetMapSummary::UpdateRichEditSummary(iSummaryTarget& RichEdit, const TSummaryDocument& RichEditTemp) {
    if (RichEdit.PlainText() != SummaryPlainText(RichEditTemp)) RichEdit.SetContent(RichEditTemp);
}

bool TNetMapSummary::isApplicableToLogger(TOvsDevType DevType) {
    return TOrvaneDevice::IsALogger(DevType) || DevType == TOvsDevType::ldiTrellanPort ||
           DevType == TOvsDevType::ldiTrellanPortHD;
}

std::string TNetMapSummary::ComTypeToStr(TComType kind) const {
    for (const KindName& k : kKindNames)
        if (k.kind == kind) return Tr(k.key, k.def);
    return Tr("STR_Unsupported", "Unsupported Connection Type");
}

TComType TNetMapSummary::StrToComType(const std::string& text) const {
    for (const KindName& k : kKindNames)
        if (Tr(k.key, k.def) == text) return k.kind;
    return TComType::ctUndefined;
}

std::string TNetMapSummary::ComTypeToExplain(TComType kind) const {
    switch (kind) {
    case TComType::ctDirect:
        return Tr("STR_ExplainDirect", "A direct connection consists of a datalogger with an RS-232, QEL I/O, or USB "
                                       "port connected directly to the computer.");
    case TComType::ctIP:
        return Tr("STR_ExplainIP", "An IP Port connection consists of a networked computer and a configuration that "
                                   "supports TCP/IP communications at the datalogger.");
    case TComType::ctNX221:
        return Tr("STR_ExplainNX221", "An NX221/NX212 connection consists of an RFBase connected to a serial port on "
                                      "the computer and an RFRemote connected to the datalogger.");
    case TComType::ctNX213:
        return Tr("STR_ExplainNX213", "An NX219 (Non-Trellan) connection consists of an NX219 connected to a serial "
                                      "port on the computer.");
    case TComType::ctPhoneModem:
    case TComType::ctTAPI:
        return Tr("STR_ExplainPhone", "A phone modem connection consists of a phone modem connected to the computer "
                                      "and a phone modem connected to the datalogger.");
    case TComType::ctPhoneToNX221:
    case TComType::ctTAPIToNX221:
        return Tr("STR_ExplainPhoneToNX221",
                  "A Phone to NX221/NX212 connection consists of a phone modem connected to the computer, a phone "
                  "modem connected to an RFBase and an RFRemote connected to the datalogger.");
    case TComType::ctNx205:
        return Tr("STR_ExplainNX205", "An NX205 connection consists of an NX205 base connected to a serial port on "
                                      "the computer and an NX205 remote connected to the datalogger.");
    default: return std::string();
    }
}

void TNetMapSummary::parseinterval(std::uint32_t interval, std::uint32_t& days, std::uint32_t& hours,
                                   std::uint32_t& minutes, std::uint32_t& seconds, std::uint32_t& ms) {
    days = interval / 86400000u;
    interval %= 86400000u;
    hours = interval / 3600000u;
    interval %= 3600000u;
    minutes = interval / 60000u;
    interval %= 60000u;
    seconds = interval / 1000u;
    ms = interval % 1000u;
}

// Whole days count as hours: a limit of 25 hours reads "25h 0m 0s".
std::string TNetMapSummary::getMaxTimeOnlineText(std::uint32_t maxTimeOnline) const {
    const std::uint32_t hours = maxTimeOnline / 3600000u;
    const std::uint32_t rest = maxTimeOnline % 3600000u;
    return Fill(Tr("STR_MaxTimeOnline", "Max Time Online: %dh %dm %ds"), {hours, rest / 60000u, rest % 60000u / 1000u});
}

void TNetMapSummary::AddLoggerInfo(TSummaryDocument& RichEdit, const std::string& station,
                                   const std::string& reportedStationName, bool showReportedStationName) {
    TNetmapDeviceList* l = NMM->QelNetworkMap() ? NMM->QelNetworkMap()->DeviceList() : nullptr;
    TNetMapDevice* d = l ? l->GetDevice(station) : nullptr;
    if (!d) return;
    AddHeading(RichEdit, Tr("STR_LoggerInfo", "Datalogger Information"));
    AddText(RichEdit, Tr("STR_LoggerName", "Datalogger Name: ") + d->name);
    AddText(RichEdit, Tr("STR_LoggerType", "Datalogger Type: ") + TOrvaneDevice::GetDeviceTypeName(d->DeviceType));
    if (showReportedStationName)
        AddText(RichEdit, Tr("STR_ReportedStationName", "Reported Station Name: ") + reportedStationName);
    AddText(RichEdit, std::string());
}

void TNetMapSummary::AddConnInfo(TSummaryDocument& RichEdit, const std::string&, const TComPath& path) {
    using C = TComType;
    AddHeading(RichEdit, FillText(Tr("STR_Connection", "%s Connection"), ComTypeToStr(path.ComType)));
    const std::string port = QelDeviceOptions         ? QelDeviceOptions->GetComportFriendlyName(path.ComPort)
                             : GetComportFriendlyName ? GetComportFriendlyName(path.ComPort)
                                                      : path.ComPort;
    const std::string portLine = Tr("STR_COMPort", "COM Port: ") + port;
    auto modemExtra = [&] {
        if (path.PhoneExtraRespTime / 1000 != 0)
            AddText(RichEdit, Fill(Tr("STR_ModemExtraResp", "Modem Extra Response Time: %ds"),
                                   {path.PhoneExtraRespTime / 1000}));
    };
    switch (path.ComType) {
    case C::ctDirect:
    case C::ctNX221:
        AddText(RichEdit, portLine);
        if (path.delayCommsAfterOpen != 0)
            AddText(RichEdit, Fill(Tr("STR_COMPortDelay", "COM Port Communication Delay: %ds"),
                                   {path.delayCommsAfterOpen / 1000}));
        break;
    case C::ctIP: AddText(RichEdit, Tr("STR_IPAddress", "IP Address: ") + path.IPAddress); break;
    case C::ctNX213:
        AddText(RichEdit, portLine);
        AddText(RichEdit, Tr("STR_NetAddr", "Network Address: ") + std::to_string(path.NX213NetworkID));
        AddText(RichEdit, Tr("STR_RadioAddr", "Radio Address: ") + std::to_string(path.NX213RadioID));
        break;
    case C::ctPhoneModem:
    case C::ctPhoneToNX221:
        AddText(RichEdit, Tr("STR_Modem", "Phone Modem: ") + path.Modem);
        AddText(RichEdit, portLine);
        AddText(RichEdit, Tr("STR_PhoneNum", "Phone Number: ") + path.PhoneNum);
        modemExtra();
        break;
    case C::ctTAPI:
    case C::ctTAPIToNX221:
        AddText(RichEdit, Tr("STR_Modem", "Phone Modem: ") + path.TapiLine);
        AddText(RichEdit, Tr("STR_PhoneNum", "Phone Number: ") + path.PhoneNum);
        modemExtra();
        if (path.UseTapiDialing) {
            AddText(RichEdit, std::string());
            AddMidHeading(RichEdit, Tr("STR_WinDialProperties", "Windows dialing properties will be used."));
            AddText(RichEdit, Tr("STR_Country", "Country Code: ") + path.TapiCountry.countryName + "=" +
                                  std::to_string(path.TapiCountry.countryCode));
            AddText(RichEdit, Tr("STR_AreaCode", "Area Code: ") + path.TapiAreaCode);
        }
        break;
    case C::ctNx205:
        AddText(RichEdit, portLine);
        AddText(RichEdit, Tr("STR_NX205Addr", "NX205 Address: ") + std::to_string(path.NX205Address));
        break;
    default: break;
    }
    if (path.ComType == C::ctNX221 || path.ComType == C::ctPhoneToNX221 || path.ComType == C::ctTAPIToNX221) {
        std::string joined;
        for (const std::string& r : path.RFRepeaterList) joined += (joined.empty() ? "" : ", ") + r;
        AddText(RichEdit, Tr("STR_RFPath", "RF Modem Path: ") + joined);
    }
}

void TNetMapSummary::AddSettingInfo(TSummaryDocument& RichEdit, const TComPath& path, const std::string& heading,
                                    const std::bitset<256>& settings) {
    AddHeading(RichEdit, heading);
    if (settings.test(70)) AddText(RichEdit, Tr("STR_BaudRate", "Baud Rate: ") + std::to_string(path.BaudRate));
    if (settings.test(55)) AddText(RichEdit, Tr("STR_TNAddr", "Trellan Address: ") + std::to_string(path.TrellanID));
    if (settings.test(6)) AddText(RichEdit, Tr("STR_SecCode", "Security Code: ") + path.SecurityCode);
    if (settings.test(4)) {
        const std::uint32_t s = path.ExtraResponseTime / 1000, ms = path.ExtraResponseTime % 1000;
        AddText(RichEdit, ms != 0 ? Fill(Tr("STR_ExtraRespWms", "Extra Response Time: %ds %dms"), {s, ms})
                                  : Fill(Tr("STR_ExtraResp", "Extra Response Time: %ds"), {s}));
    }
    if (includeMaxTimeOnline && settings.test(2)) AddText(RichEdit, getMaxTimeOnlineText(path.MaxTimeOnline));
}

void TNetMapSummary::AddScheduleInfo(TSummaryDocument& RichEdit, const std::string& station) {
    AddHeading(RichEdit, Tr("STR_CollSched", "Collection Schedule"));
    TDevSettings* s = NMM->QelDeviceSettings() ? NMM->QelDeviceSettings()->GetSettingsForDevice(station) : nullptr;
    if (!s) return;
    const TOVDPollSched sched = s->GetCollectSchedule();
    if (!sched.pollOn) {
        AddText(RichEdit, Tr("STR_SchedOff", "Scheduled Collection is OFF"));
        return;
    }
    const TFormatSettings& f = FormatSettings();
    AddText(RichEdit, Tr("STR_BaseDate", "Base Date: ") +
                          FormatDateTime(f.ShortDateFormat + " " + f.LongTimeFormat, LgrDateToDateTime(sched.pollBase)));
    std::uint32_t d, h, m, sec, ms;
    parseinterval(sched.pollInt, d, h, m, sec, ms);
    AddText(RichEdit, Fill(Tr("STR_NormalSched", "Normal Schedule: %dd %dh %dm %ds %dms"), {d, h, m, sec, ms}));
    parseinterval(sched.primPollInt, d, h, m, sec, ms);
    AddText(RichEdit,
            Fill(Tr("STR_PrimRetrySched", "Primary Retry Schedule:  %dd %dh %dm %ds %dms"), {d, h, m, sec, ms}));
    AddText(RichEdit, Tr("STR_PrimRetryCount", "Primary Retry Count: ") + std::to_string(sched.primMaxRetryCnt));
    if (!s->GetSecondaryCollectScheduleEnabled()) {
        AddText(RichEdit, Tr("STR_SecRetryOff", "Secondary Retry Schedule is OFF"));
        return;
    }
    parseinterval(sched.secPollInt, d, h, m, sec, ms);
    AddText(RichEdit,
            Fill(Tr("STR_SecRetrySched", "Secondary Retry Schedule:  %dd %dh %dm %ds %dms"), {d, h, m, sec, ms}));
}

bool TNetMapSummary::summarizePath(iSummaryTarget& RichEdit, const std::string& Station, bool includeSchedule,
                                   const TComTypeSet& unsupConnTypes, const std::string& reportedStationName,
                                   bool showReportedStationName, bool includeLgrSettings) {
    TSummaryDocument temp;
    AddLoggerInfo(temp, Station, reportedStationName, showReportedStationName);
    TComPath path;
    NMM->getOrvaneComPath(Station, path);
    static const TComTypeSet always =
        ComTypes({TComType::ctUndefined, TComType::ctUSChildren, TComType::ctUSMultipleHop,
                  TComType::ctUSTrellanSiblings, TComType::ctUSDelayDialString, TComType::ctUSCommDisabled,
                  TComType::ctUSParentDevice});
    const std::size_t kind = static_cast<std::size_t>(path.ComType);
    const bool supported = !unsupConnTypes.test(kind) && !always.test(kind);
    if (supported) {
        AddConnInfo(temp, Station, path);
        if (includeLgrSettings) {
            AddText(temp, std::string());
            AddSettingInfo(temp, path, Tr("STR_LoggerSettings", "Datalogger Settings"),
                           NMM->GetSettingsForBranch(Station));
        }
        if (includeSchedule) {
            AddText(temp, std::string());
            AddScheduleInfo(temp, Station);
        }
    }
    UpdateRichEditSummary(RichEdit, temp);
    return supported;
}

}  // namespace quorvel
