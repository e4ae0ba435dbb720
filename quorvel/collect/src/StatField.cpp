#include "quorvel/collect/StatField.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelTypes.h"

#include "qel/platform/qeltypes.h"

#include <cmath>
#include <cstdio>
#include <cwctype>

namespace quorvel::stats {

namespace {

bool IsNull(const TQelVariant& v) {
    if (std::holds_alternative<std::monostate>(v)) return true;
    if (auto* s = std::get_if<std::string>(&v)) return s->empty();
    return false;
}

// The value as a number (texts and null as 0).
double AsDouble(const TQelVariant& v) {
    return std::visit(
        [](const auto& x) -> double {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, std::string>)
                return 0;
            else if constexpr (std::is_same_v<T, bool>)
                return x ? 1 : 0;
            else
                return static_cast<double>(x);
        },
        v);
}

std::int64_t AsInt(const TQelVariant& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;  // beyond a double's exact range
    const double d = AsDouble(v);
    if (!(d >= -9.2e18 && d <= 9.2e18)) return 0;
    return static_cast<std::int64_t>(d);
}

}  // namespace

std::vector<std::string> EnumerationTexts(std::string_view process) {
    std::vector<std::string> out;
    if (process.empty()) return out;
    std::string_view rest = process.substr(1);
    for (;;) {
        const std::size_t eq = rest.find('=');
        if (eq == std::string_view::npos) break;
        const std::size_t quote = rest.find('"', eq + 1);
        out.emplace_back(rest.substr(eq + 1, quote == std::string_view::npos ? std::string_view::npos : quote - eq - 1));
        // The next item starts two characters after the next "," behind
        // this item's "="; without one the list ends here (reading on would
        // repeat the item, as would a "," met before the "=").
        const std::size_t comma = rest.find(',', eq + 1);
        if (comma == std::string_view::npos || comma + 2 > rest.size()) break;
        rest = rest.substr(comma + 2);
    }
    return out;
}

TField::TField(std::string name, std::int32_t fieldType, std::string description, std::string units,
               std::uint32_t strLength)
    : FFieldType(fieldType),
      FDescription(std::move(description)),
      FName(std::move(name)),
      FUnits(std::move(units)),
      FStrLength(strLength) {}

void TField::SetProcess(std::string_view process) {
    FProcess = process;
    if (text::same(FUnits, "enum")) enumeratedStrings = EnumerationTexts(process);
}

void TField::ReadValue(TQelStream& r) {
    switch (FFieldType) {
    case 1: case 4: FStatValue = r.readByte(); break;
    case 2: case 21: FStatValue = r.readUint2(); break;
    case 3: case 22: FStatValue = r.readUInt31(); break;
    case 5: case 7: case 19: FStatValue = r.readInt2(); break;
    case 6: case 12: case 20: FStatValue = r.readInt4(true); break;
    case 8: case 9: case 24: case 26: case 27: FStatValue = double(r.readIeee4()); break;
    case 10: case 17: case 30: case 31: FStatValue = r.readBool(); break;
    case 11: {
        std::string s = r.readAsciiStringLen(FStrLength);
        s.resize(std::min(s.size(), s.find('\0')));
        FStatValue = std::move(s);
        break;
    }
    case 18: case 25: FStatValue = r.readIeee8(); break;
    case 14: case 23: case 28: case 29: case 32: case 33: FStatValue = r.readInt8(); break;
    default: break;  // carries nothing
    }
}

std::string TField::ToString() const {
    if (IsNull(FStatValue)) return {};
    if (text::same(FUnits, "enum")) {
        const std::int64_t v = AsInt(FStatValue);
        if (v > static_cast<std::int64_t>(enumeratedStrings.size()) || enumeratedStrings.empty()) return {};
        return enumeratedStrings[v < 1 ? 0 : std::size_t(v - 1)];
    }
    switch (FFieldType) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 12: case 13: case 19: case 20: case 21: case 22: {
        const std::int64_t v = AsInt(FStatValue);
        if (v == 4294967295LL || v == -1) return {};
        std::string s = FormatNumber("%.0n", double(v));
        if (text::same(FName, "Link Time Remaining")) s += " s";
        return s;
    }
    case 7: case 8: case 9: case 15: case 18: case 24: case 25: case 26: case 27: {
        const double v = AsDouble(FStatValue);
        if (std::isnan(v)) return {};
        // The server names the error rate "Avg Err Rate"; both spellings show percent.
        const bool percent = text::same(FName, "Avg Error Rate") || text::same(FName, "Avg Err Rate");
        // An infinity is shown as the number formats show it.
        if (std::isinf(v)) return std::string(v < 0 ? "-INF" : "INF") + (percent ? "%" : "");
        if (percent) return FormatNumber("%.2n", v * 100) + "%";
        std::string s = FormatNumber("%.3n", v);
        return s.find("NAN") != std::string::npos ? std::string() : s;
    }
    case 10: case 17: case 30: case 31: return AsInt(FStatValue) ? "True" : "False";
    case 11: {
        auto* s = std::get_if<std::string>(&FStatValue);
        return s ? *s : std::string();
    }
    case 14: case 23: case 28: case 29: case 32: case 33: {
        std::int64_t v = AsInt(FStatValue);
        if (v == 0) return {};
        if (FUnits == "interval") {
            if (v < -1) v = v == INT64_MIN ? INT64_MAX : -v;
            std::int32_t y, mo, d, h, mi, s, ns;
            if (!qel::platform::qelGetTimeComponents(&y, &mo, &d, &h, &mi, &s, &ns, &v)) return {};
            char buf[48];
            std::snprintf(buf, sizeof buf, "%.2d %.2d:%.2d:%.2d", d - 1, h, mi, s);
            return buf;
        }
        return FormatDateTime("ddddd tt", LgrDateToDateTime(v));
    }
    default: return {};
    }
}

}  // namespace quorvel::stats
