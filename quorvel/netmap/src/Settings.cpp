#include "quorvel/netmap/Settings.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "qel/platform/codepage.h"
#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelLocale.h"

namespace quorvel {

static_assert(LDBL_MANT_DIG == 64, "extended values need the 80-bit long double");

namespace {

constexpr std::size_t kExtendedBytes = 10;

std::size_t FixedSize(TVarType k) {
    switch (k) {
        case TVarType::vt_Integer:
        case TVarType::vt_Cardinal:
            return 4;
        case TVarType::vt_SmallInt:
        case TVarType::vt_Word:
            return 2;
        case TVarType::vt_Int64:
        case TVarType::vt_Double:
            return 8;
        case TVarType::vt_Byte:
        case TVarType::vt_Boolean:
            return 1;
        case TVarType::vt_Extended:
            return kExtendedBytes;
        default:
            return 0;
    }
}

void PutU32(std::string& s, std::uint32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    s.append(b, 4);
}

std::int64_t ParseInt(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
    std::uint64_t v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + std::uint64_t(t[i] - '0');
    return neg ? std::int64_t(0 - v) : std::int64_t(v);
}

double ParseReal(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    if (i < t.size() && t[i] == '+') ++i;
    double v = 0;
    auto r = std::from_chars(t.data() + i, t.data() + t.size(), v);
    return r.ec == std::errc() ? v : 0.0;
}

// At least one digit before and after the separator, at most four after,
// with the user's decimal separator.
std::string FormatReal(double d) { return FormatFloat("#0.0###", d); }

}  // namespace

TQelValue TQelValue::Str(std::u16string_view s, TVarType kind) {
    TQelValue v(kind);
    v.Text = s;
    return v;
}
TQelValue TQelValue::Int(std::int32_t x) { return Of(TVarType::vt_Integer, x); }
TQelValue TQelValue::Card(std::uint32_t x) { return Of(TVarType::vt_Cardinal, x); }
TQelValue TQelValue::Bool(bool x) { return Of(TVarType::vt_Boolean, x ? 1 : 0); }

TQelValue TQelValue::Of(TVarType kind, std::int64_t x) {
    TQelValue v(kind);
    switch (kind) {
        case TVarType::vt_Integer:
            v.AsInteger = std::int32_t(x);
            break;
        case TVarType::vt_SmallInt:
            v.AsSmallInt = std::int16_t(x);
            break;
        case TVarType::vt_Int64:
            v.AsInt64 = x;
            break;
        case TVarType::vt_Cardinal:
            v.AsCardinal = std::uint32_t(x);
            break;
        case TVarType::vt_Word:
            v.AsWord = std::uint16_t(x);
            break;
        case TVarType::vt_Byte:
            v.AsByte = std::uint8_t(x);
            break;
        case TVarType::vt_Boolean:
            v.AsBoolean = x != 0;
            break;
        case TVarType::vt_Double:
            v.AsDouble = double(x);
            break;
        case TVarType::vt_Extended:
            v.AsExtended = static_cast<long double>(x);
            break;
        default:
            break;
    }
    return v;
}

TQelValue TQelValue::Real(TVarType kind, double x) {
    TQelValue v(kind);
    if (kind == TVarType::vt_Extended)
        v.AsExtended = x;
    else
        v.AsDouble = x;
    return v;
}

TQelValue StrToQelValue(std::string_view Text, TVarType Kind) {
    switch (Kind) {
        case TVarType::vt_String:
        case TVarType::vt_WideString:
            return TQelValue::Str(qel::platform::codepage::utf8_to_utf16(Text), Kind);
        case TVarType::vt_Boolean: {
            if (text::same_ascii(Text, "true")) return TQelValue::Bool(true);
            return TQelValue::Bool(ParseInt(Text) != 0);
        }
        case TVarType::vt_Double:
        case TVarType::vt_Extended:
            return TQelValue::Real(Kind, ParseReal(Text));
        default:
            return TQelValue::Of(Kind, ParseInt(Text));
    }
}

void ReadQelValue(TQelStream& s, TQelValue& v) {
    switch (v.Kind) {
        case TVarType::vt_String:
            v.Text = qel::platform::codepage::utf8_to_utf16(s.readAsciiString());
            break;
        case TVarType::vt_WideString:
            v.Text = s.readUnicodeString();
            break;
        case TVarType::vt_Integer:
            v.AsInteger = s.readInt4(true);
            break;
        case TVarType::vt_SmallInt:
            v.AsSmallInt = s.readInt2();
            break;
        case TVarType::vt_Int64:
            v.AsInt64 = s.readInt8();
            break;
        case TVarType::vt_Cardinal:
            v.AsCardinal = s.readUInt31();
            break;
        case TVarType::vt_Word:
            v.AsWord = s.readUint2();
            break;
        case TVarType::vt_Byte:
            v.AsByte = s.readByte();
            break;
        case TVarType::vt_Boolean:
            v.AsBoolean = s.readBool();
            break;
        case TVarType::vt_Double:
            v.AsDouble = s.readIeee4();
            break;
        case TVarType::vt_Extended:
            v.AsExtended = s.readIeee8();
            break;
    }
}

void WriteQelValue(TQelStream& s, const TQelValue& v) {
    switch (v.Kind) {
        case TVarType::vt_String:
            s.appendAsciiString(qel::platform::codepage::utf16_to_utf8(v.Text));
            break;
        case TVarType::vt_WideString:
            s.appendUnicodeString(v.Text);
            break;
        case TVarType::vt_Integer:
            s.appendInt4(v.AsInteger, true);
            break;
        case TVarType::vt_SmallInt:
            s.appendInt2(v.AsSmallInt);
            break;
        case TVarType::vt_Int64:
            s.appendInt8(v.AsInt64);
            break;
        case TVarType::vt_Cardinal:
            s.appendUInt31(v.AsCardinal);
            break;
        case TVarType::vt_Word:
            s.appendUint2(v.AsWord);
            break;
        case TVarType::vt_Byte:
            s.appendByte(v.AsByte);
            break;
        case TVarType::vt_Boolean:
            s.appendBool(v.AsBoolean);
            break;
        case TVarType::vt_Double:
            s.appendIeee4(float(v.AsDouble));
            break;
        case TVarType::vt_Extended:
            s.appendIeee8(double(v.AsExtended));
            break;
    }
}

bool SameQelValue(const TQelValue& A, const TQelValue& B) {
    switch (A.Kind) {
        case TVarType::vt_String:
        case TVarType::vt_WideString:
            return text::same_ascii(qel::platform::codepage::utf16_to_utf8(A.Text),
                                    qel::platform::codepage::utf16_to_utf8(B.Text));
        case TVarType::vt_Int64:
            return A.AsInt64 == B.AsInt64;
        case TVarType::vt_Integer:
        case TVarType::vt_Cardinal:
            return A.AsCardinal == B.AsCardinal;
        case TVarType::vt_SmallInt:
        case TVarType::vt_Word:
            return A.AsWord == B.AsWord;
        case TVarType::vt_Byte:
        case TVarType::vt_Boolean:
            return A.AsByte == B.AsByte;
        case TVarType::vt_Double:
            return A.AsDouble == B.AsDouble;
        case TVarType::vt_Extended:
            return A.AsExtended == B.AsExtended;
    }
    return false;
}

std::string QelValueText(const TQelValue& v) {
    switch (v.Kind) {
        case TVarType::vt_String:
        case TVarType::vt_WideString:
            return qel::platform::codepage::utf16_to_utf8(v.Text);
        case TVarType::vt_Integer:
            return std::to_string(v.AsInteger);
        case TVarType::vt_SmallInt:
            return std::to_string(v.AsSmallInt);
        case TVarType::vt_Int64:
            return std::to_string(v.AsInt64);
        case TVarType::vt_Cardinal:
            return std::to_string(v.AsCardinal);
        case TVarType::vt_Word:
            return std::to_string(v.AsWord);
        case TVarType::vt_Byte:
            return std::to_string(v.AsByte);
        case TVarType::vt_Boolean:
            return v.AsBoolean ? "true" : "false";
        case TVarType::vt_Double:
            return FormatReal(v.AsDouble);
        case TVarType::vt_Extended:
            return FormatReal(double(v.AsExtended));
    }
    return {};
}

// ---- TSetting ---------------------------------------------------------------

namespace {

std::string EncodeRecord(std::string_view name, const TQelValue& v) {
    std::string r = "~~";
    PutU32(r, std::uint32_t(name.size()));
    r += name;
    r += char(static_cast<std::uint8_t>(v.Kind));
    if (v.IsText()) {
        PutU32(r, std::uint32_t(v.Text.size() * 2));
        for (char16_t c : v.Text) {
            r += char(c & 0xFF);
            r += char(c >> 8);
        }
    } else {
        r.append(reinterpret_cast<const char*>(v.Raw), FixedSize(v.Kind));
    }
    return r;
}

}  // namespace

std::vector<TSetting::Rec> TSetting::Records() const {
    std::vector<Rec> out;
    const std::string& d = FSettingData;
    std::size_t p = 0;
    auto u32 = [&](std::size_t at) {
        std::uint32_t x;
        std::memcpy(&x, d.data() + at, 4);
        return x;
    };
    while (p + 7 <= d.size() && d[p] == '~' && d[p + 1] == '~') {
        Rec r;
        r.begin = p;
        std::size_t q = p + 2;
        std::uint32_t nl = u32(q);
        q += 4;
        if (nl > d.size() - q || d.size() - q - nl < 1) break;
        r.name.assign(d, q, nl);
        q += nl;
        auto kb = static_cast<std::uint8_t>(d[q++]);
        if (kb >= kVarTypeCount) break;
        r.value.Kind = static_cast<TVarType>(kb);
        if (r.value.IsText()) {
            if (d.size() - q < 4) break;
            std::uint32_t bl = u32(q);
            q += 4;
            if (bl > d.size() - q || bl % 2) break;
            r.value.Text.resize(bl / 2);
            for (std::size_t i = 0; i < bl / 2; ++i)
                r.value.Text[i] =
                    char16_t(std::uint8_t(d[q + 2 * i]) | (std::uint8_t(d[q + 2 * i + 1]) << 8));
            q += bl;
        } else {
            std::size_t n = FixedSize(r.value.Kind);
            if (d.size() - q < n) break;
            std::memcpy(r.value.Raw, d.data() + q, n);
            q += n;
        }
        r.end = q;
        out.push_back(std::move(r));
        p = q;
    }
    return out;
}

void TSetting::Clear() {
    FNumberOfFields = 0;
    FSettingData.clear();
}

bool TSetting::GetField(std::string_view Name, TQelValue& Value) const {
    if (Name.empty()) return false;
    for (auto& r : Records())
        if (text::same_ascii(r.name, Name)) {
            Value = r.value;
            return true;
        }
    return false;
}

void TSetting::RemoveField(std::string_view Name) {
    if (Name.empty()) return;
    for (auto& r : Records())
        if (text::same_ascii(r.name, Name)) {
            FSettingData.erase(r.begin, r.end - r.begin);
            --FNumberOfFields;
            return;
        }
}

void TSetting::SetField(std::string_view Name, const TQelValue& Value) {
    std::string rec = EncodeRecord(Name, Value);
    if (!Name.empty())
        for (auto& r : Records())
            if (text::same_ascii(r.name, Name)) {
                FSettingData.replace(r.begin, r.end - r.begin, rec);
                return;
            }
    FSettingData += rec;
    ++FNumberOfFields;
}

bool TSetting::GetFieldByIndex(std::uint32_t Index, std::string& Name, TQelValue& Value) const {
    if (Index >= 1 && Index <= FNumberOfFields) {
        auto recs = Records();
        if (Index <= recs.size()) {
            Name = recs[Index - 1].name;
            Value = recs[Index - 1].value;
            return true;
        }
    }
    Value = TQelValue();
    return false;
}

bool TSetting::GetFieldByIndex(std::uint32_t Index, TQelValue& Value) const {
    std::string name;
    return GetFieldByIndex(Index, name, Value);
}

std::unique_ptr<TQelStream> TSetting::ToStream() const {
    TQelStream value;
    for (auto& r : Records()) WriteQelValue(value, r.value);
    auto s = std::make_unique<TQelStream>();
    s->appendUInt31(1);
    s->appendUInt31(FSettingID);
    s->appendUInt31(std::uint32_t(value.Size()));
    s->Write(value.Memory(), value.Size());
    return s;
}

std::string TSetting::Text() const {
    std::string t = FName + "\r\n";
    auto recs = Records();
    for (auto& r : recs) {
        t += recs.size() < 2 ? "  " : " _" + r.name + "=";
        t += QelValueText(r.value) + " \r\n";
    }
    return t;
}

std::string TSetting::GetClipboardString() const {
    std::string t = std::to_string(FSettingID) + " {";
    for (auto& r : Records()) {
        t += "  ";
        std::string v = QelValueText(r.value);
        if (r.value.IsText()) {
            std::string q = "\"";
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') {
                    q += "~~";
                    ++i;
                } else {
                    q += v[i];
                }
            }
            v = q + "\"";
        }
        t += v;
    }
    return t + " };";
}

template <class T>
bool TSetting::GetNumber(T& Value, std::uint32_t Index) const {
    TQelValue v;
    if (!GetFieldByIndex(Index, v)) {
        Value = T(0);
        return false;
    }
    std::memcpy(&Value, v.Raw, sizeof(T));
    return true;
}

bool TSetting::GetValue(std::u16string& Value, std::uint32_t Index) const {
    TQelValue v;
    if (!GetFieldByIndex(Index, v)) {
        Value.clear();
        return false;
    }
    if (!v.IsText()) return false;
    Value = v.Text;
    return true;
}
bool TSetting::GetValue(std::int32_t& V, std::uint32_t I) const { return GetNumber(V, I); }
bool TSetting::GetValue(std::int16_t& V, std::uint32_t I) const { return GetNumber(V, I); }
bool TSetting::GetValue(std::int64_t& V, std::uint32_t I) const { return GetNumber(V, I); }
bool TSetting::GetValue(std::uint32_t& V, std::uint32_t I) const { return GetNumber(V, I); }
bool TSetting::GetValue(std::uint16_t& V, std::uint32_t I) const { return GetNumber(V, I); }
bool TSetting::GetValue(std::uint8_t& V, std::uint32_t I) const { return GetNumber(V, I); }
bool TSetting::GetValue(double& V, std::uint32_t I) const { return GetNumber(V, I); }
bool TSetting::GetValue(bool& V, std::uint32_t I) const {
    std::uint8_t b = 0;
    bool ok = GetNumber(b, I);
    V = b != 0;
    return ok;
}
bool TSetting::GetValue(long double& V, std::uint32_t I) const {
    TQelValue v;
    if (!GetFieldByIndex(I, v)) {
        V = 0;
        return false;
    }
    V = v.AsExtended;
    return true;
}

}  // namespace quorvel
