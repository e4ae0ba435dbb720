#include "quorvel/monitor/MonitorSelections.h"

#include "quorvel/monitor/FastDataDefs.h"  // FoldName, IsBoolType

#include "quorvel/client/CaseBlindText.h"

#include <algorithm>
#include <charconv>

namespace quorvel {

namespace {

constexpr const char* kSelBoolSection = "BoolDisplay";

bool SelInteger(std::string_view s, std::int64_t& out) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

void SelAdd(std::vector<std::int32_t>& chosen, std::int64_t n) {
    if (n < 1 || n > 65534) return;
    if (std::find(chosen.begin(), chosen.end(), std::int32_t(n)) == chosen.end()) chosen.push_back(std::int32_t(n));
}

// Replaces the first occurrence of `from` (ignoring case) by `to`.
std::string SelReplaceFirst(const std::string& s, const std::string& from, const std::string& to) {
    const std::size_t at = FastData::FoldName(s).find(FastData::FoldName(from));
    return at == std::string::npos ? s : s.substr(0, at) + to + s.substr(at + from.size());
}

}  // namespace

bool ParseInLocIds(std::string_view text, std::vector<std::int32_t>& chosen, std::string* badBound) {
    chosen.clear();
    if (text.empty()) return true;
    std::string input(text);
    input += '*';
    std::string number;
    bool rangeOpen = false;
    std::int64_t rangeStart = 0;
    for (char ch : input) {
        if (ch == '-') {
            if (!SelInteger(number, rangeStart)) {
                if (badBound) *badBound = number;
                return false;
            }
            rangeOpen = true;
            number.clear();
        } else if (ch == ',' || ch == '*') {
            std::int64_t n = 0;
            const bool isNumber = SelInteger(number, n);
            if (rangeOpen) {
                if (!isNumber) {
                    if (badBound) *badBound = number;
                    return false;
                }
                for (std::int64_t i = rangeStart; i <= n && i <= 65534; ++i) SelAdd(chosen, std::max<std::int64_t>(i, 0));
                rangeOpen = false;
            }
            if (isNumber) SelAdd(chosen, n);
            number.clear();
        } else {
            number += ch;
        }
    }
    return true;
}

std::vector<std::string> SelectionFields(const std::vector<std::string>& expanded,
                                         const std::function<std::int32_t(const std::string&)>& typeOf,
                                         const TSelectionOptions& o) {
    std::vector<std::string> out;
    for (const std::string& name : expanded) {
        if (o.BoolsOnly) {
            if (FastData::IsBoolType(typeOf(name.substr(0, name.find('('))))) out.push_back(name);
            continue;
        }
        const std::string f = FastData::FoldName(name);
        if ((f == "filemark" && !o.ShowFileMark) || (f == "timestamp" && !o.ShowTimeStamp) ||
            (f == "recnum" && !o.ShowRecordNum))
            continue;
        out.push_back(name);
    }
    return out;
}

std::vector<std::string> InputLocationFields(const std::vector<std::string>& labels, const TSelectionOptions& o) {
    std::vector<std::string> out;
    if (o.ShowRecordNum) out.push_back("RecNum");
    if (o.ShowTimeStamp) out.push_back("TimeStamp");
    if (!labels.empty()) out.insert(out.end(), labels.begin(), labels.end());
    else
        for (int i = 1; i <= 28; ++i) out.push_back("InputLocation_" + std::to_string(i));
    return out;
}

void SortFieldsAlphabetically(std::vector<std::string>& names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return text::less(a, b); });
}

bool SelectionKeepsTable(bool arrayBased, std::int32_t persistence) {
    return arrayBased ? persistence != 4 : persistence == 1 || persistence == 2;
}

std::vector<std::string> SelectionTables(const std::vector<std::string>& tables, bool arrayBased,
                                         const std::function<std::int64_t(const std::string&)>& persistence) {
    std::vector<std::string> out;
    for (const std::string& t : tables) {
        const std::int64_t p = persistence(t);
        if (p >= INT32_MIN && p <= INT32_MAX && SelectionKeepsTable(arrayBased, std::int32_t(p))) out.push_back(t);
    }
    if (arrayBased) out.push_back("Input_Locations");
    return out;
}

TBoolLayout DefaultBoolLayout(std::int32_t t, const TExpandField& expand) {
    TBoolLayout l;
    auto add = [&](const std::string& table, const std::string& field) {
        for (auto& e : expand(table, field)) l.Entries.push_back({table, e, e});
    };
    auto blanks = [&](std::size_t upTo) {
        while (l.Entries.size() < upTo) l.Entries.push_back({});
    };
    if ((t >= 1 && t <= 5) || t == 18) {
        add("ports_and_flags", "ports");
        blanks(8);
        add("ports_and_flags", "flags");
    } else if (t == 6 || t == 22 || t == 40) {
        add("Inlocs", "Ports");
        add("Inlocs", "Flags");
    } else if (t == 7 || t == 43) {
        add("Public", "Flag");
        const std::int32_t n = std::int32_t(l.Entries.size());
        l.NumCols = n == 0 ? 1 : std::min((n - 1) / 8 + 1, 3);
    } else if (t == 8 || t == 44 || t == 52 || t == 53 || t == 54 || t == 63 || t == 66 || t == 67) {
        l.NumCols = 3;
        add("Status", "PortStatus");
        add("Public", "Flag");
    } else if (t == 19 || t == 41) {
        l.Entries.push_back({"Inlocs", "Port1", "Port1"});
        l.Entries.push_back({"Inlocs", "Port2", "Port2"});
        blanks(8);
        add("Inlocs", "Flags");
    } else if (t == 20) {
        l.NumCols = 3;
        add("ports_and_flags", "ports");
        add("ports_and_flags", "flags");
    } else if (t == 21 || t == 42) {
        l.NumCols = 3;
        add("Inlocs", "ports");
        add("Inlocs", "FlagsA");
        add("Inlocs", "FlagsB");
    } else {
        // Any other logger that keeps control ports and flags in its input
        // locations (LX112k and its kin) shows them as types 6, 22 and 40
        // do; one without them shows an empty grid.
        add("Inlocs", "Ports");
        add("Inlocs", "Flags");
    }
    l.Entries.resize(std::size_t(l.NumRows * l.NumCols));
    return l;
}

TBoolLayout BuildBoolLayout(std::int32_t devType, bool configurable, const TExpandField& expand,
                            const TMemIniFile* file) {
    TBoolLayout l = DefaultBoolLayout(devType, expand);
    if (file) l.Showing = file->ReadBool(kSelBoolSection, "Showing", false);
    for (std::size_t n = 0; n < l.Entries.size(); ++n) {
        TBoolEntry& e = l.Entries[n];
        const std::string idx = std::to_string(n);
        std::string alias = e.FieldName;
        if ((devType == 21 || devType == 42) && e.FieldName.size() > 6) {
            const std::string f = FastData::FoldName(e.FieldName);
            if (f.rfind("flagsa", 0) == 0) alias = SelReplaceFirst(e.FieldName, "sA", "s");
            else if (f.rfind("flagsb", 0) == 0) alias = SelReplaceFirst(e.FieldName, "B(", "(1");
        }
        if (file) {
            if (configurable) {
                // Each key defaults to the default entry: its table, its field, and its field again.
                const std::string defaultField = e.FieldName;
                e.TableName = file->ReadString(kSelBoolSection, "BoolTable_" + idx, e.TableName);
                e.FieldName = file->ReadString(kSelBoolSection, "BoolField_" + idx, defaultField);
                alias = file->ReadString(kSelBoolSection, "BoolAlias_" + idx, defaultField);
            } else {
                alias = file->ReadString(kSelBoolSection, "BoolAlias_" + idx, alias);
            }
        }
        e.AliasName = e.FieldName.empty() ? std::string() : alias.empty() ? e.FieldName : alias;
    }
    return l;
}

void WriteBoolLayout(TMemIniFile& file, const TBoolLayout& l, bool configurable) {
    file.EraseSection(kSelBoolSection);
    file.WriteBool(kSelBoolSection, "Showing", l.Showing);
    for (std::size_t n = 0; n < l.Entries.size(); ++n) {
        const std::string idx = std::to_string(n);
        const TBoolEntry& e = l.Entries[n];
        file.WriteString(kSelBoolSection, "BoolAlias_" + idx, e.AliasName);
        if (!configurable) continue;
        file.WriteString(kSelBoolSection, "BoolTable_" + idx, e.TableName);
        file.WriteString(kSelBoolSection, "BoolField_" + idx, e.FieldName);
        file.WriteInteger(kSelBoolSection, "BoolColumn_" + idx, std::int32_t(n) / l.NumRows);
        file.WriteInteger(kSelBoolSection, "BoolRow_" + idx, std::int32_t(n) % l.NumRows);
    }
}

}  // namespace quorvel
