#include "quorvel/client/QelLocale.h"

#include "quorvel/client/CaseBlindText.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace quorvel {

namespace {

std::mutex g_mutex;
bool g_loaded = false;
TFormatSettings g_settings;

// Splits "1234567" into "1,234,567" with the given separator.
std::string groupThousands(const std::string& digits, const std::string& sep) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

// The value rounded to `decimals` places, as integer and fraction digits.
void splitFixed(double value, int decimals, std::string& intPart, std::string& fracPart) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
    std::string s(buf);
    const auto dot = s.find('.');
    intPart = dot == std::string::npos ? s : s.substr(0, dot);
    fracPart = dot == std::string::npos ? std::string() : s.substr(dot + 1);
}

bool isZeroText(const std::string& i, const std::string& f) {
    for (char c : i) if (c != '0') return false;
    for (char c : f) if (c != '0') return false;
    return true;
}

const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                             "July",    "August",   "September", "October", "November", "December"};

std::string pad(int v, int width) {
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

// Whether s has the lower-case ASCII word at 'at', in any case.
bool localeStartsWithLower(std::string_view s, std::size_t at, std::string_view lowerWord) {
    if (s.size() - at < lowerWord.size()) return false;
    for (std::size_t i = 0; i < lowerWord.size(); ++i)
        if (text::lower_ascii(s[at + i]) != lowerWord[i]) return false;
    return true;
}

// Appends v in decimal, zero-padded to width, as pad() writes it.
void localeAppendPadded(std::string& out, int v, int width) {
    if (v < 0) {
        out += pad(v, width);
        return;
    }
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (int k = n; k < width; ++k) out += '0';
    while (n > 0) out += digits[--n];
}

}  // namespace

const TFormatSettings& FormatSettings() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_loaded) {
        g_settings = FormatSettingsFromLocale("");
        g_loaded = true;
    }
    return g_settings;
}

void SetFormatSettings(const TFormatSettings& settings) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings = settings;
    g_loaded = true;
}

std::string PatternFromStrftime(std::string_view f) {
    std::string out;
    bool twelveHour = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%' || i + 1 == f.size()) {
            out += f[i];
            continue;
        }
        char c = f[++i];
        if ((c == '-' || c == 'E' || c == 'O') && i + 1 < f.size()) c = f[++i];
        switch (c) {
        case 'd': out += "dd"; break;
        case 'e': out += "d"; break;
        case 'm': out += "mm"; break;
        case 'b': case 'h': out += "mmm"; break;
        case 'B': out += "mmmm"; break;
        case 'y': out += "yy"; break;
        case 'Y': out += "yyyy"; break;
        case 'H': out += "hh"; break;
        case 'k': out += "h"; break;
        case 'I': out += "hh"; twelveHour = true; break;
        case 'l': out += "h"; twelveHour = true; break;
        case 'M': out += "nn"; break;
        case 'S': out += "ss"; break;
        case 'p': case 'P': out += "AMPM"; twelveHour = false; break;
        case 'T': out += "hh:nn:ss"; break;
        case 'R': out += "hh:nn"; break;
        case 'r': out += "hh:nn:ss AMPM"; break;
        case 'D': out += "mm/dd/yy"; break;
        case 'F': out += "yyyy-mm-dd"; break;
        case '%': out += '%'; break;
        default: break;
        }
    }
    if (twelveHour) out += " AMPM";
    return out;
}

TFormatSettings FormatSettingsFromLocale(const char* localeName) {
    TFormatSettings s;
    locale_t loc = newlocale(LC_ALL_MASK, localeName ? localeName : "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return s;
    const std::string radix = nl_langinfo_l(RADIXCHAR, loc);
    const std::string thousands = nl_langinfo_l(THOUSEP, loc);
    const std::string dfmt = nl_langinfo_l(D_FMT, loc);
    const std::string tfmt = nl_langinfo_l(T_FMT, loc);
    const std::string codeset = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    // The "C" locale has no separators of its own: keep the defaults.
    if (codeset == "ANSI_X3.4-1968" && thousands.empty()) return s;
    if (!radix.empty()) s.DecimalSeparator = radix;
    s.ThousandSeparator = thousands;
    if (!dfmt.empty()) {
        s.ShortDateFormat = PatternFromStrftime(dfmt);
        for (char c : dfmt)
            if (c == '/' || c == '.' || c == '-') { s.DateSeparator = std::string(1, c); break; }
        // The pattern spells its separator out, so "/" in it stays literal.
        std::string literal;
        for (char c : s.ShortDateFormat) literal += c == '/' ? std::string("\"/\"") : std::string(1, c);
        s.ShortDateFormat = literal;
    }
    if (!tfmt.empty()) s.LongTimeFormat = PatternFromStrftime(tfmt);
    return s;
}

std::string FormatFloat(std::string_view pattern, double value) {
    if (pattern.empty()) return FloatToStr(value);
    // The number section runs from the first to the last of "0#,.".
    const auto first = pattern.find_first_of("0#,.");
    if (first == std::string_view::npos) return std::string(pattern);
    const auto last = pattern.find_last_of("0#,.");
    const std::string_view prefix = pattern.substr(0, first);
    const std::string_view number = pattern.substr(first, last - first + 1);
    const std::string_view suffix = pattern.substr(last + 1);

    const auto dot = number.find('.');
    const std::string_view intSpec = number.substr(0, dot);
    const std::string_view fracSpec = dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
    const bool thousands = intSpec.find(',') != std::string_view::npos;
    int minInt = 0, minFrac = 0, maxFrac = 0;
    for (char c : intSpec) if (c == '0') ++minInt;
    for (char c : fracSpec) {
        if (c == '0') { ++minFrac; ++maxFrac; }
        else if (c == '#') ++maxFrac;
    }
    if (!std::isfinite(value)) return FloatToStr(value);
    std::string ip, fp;
    splitFixed(value, maxFrac, ip, fp);
    while (static_cast<int>(fp.size()) > minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
    // Leading zeros only as many as the pattern asks for.
    while (ip.size() > 1 && ip[0] == '0') ip.erase(ip.begin());
    if (ip == "0" && minInt == 0) ip.clear();
    while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
    const auto& fs = FormatSettings();
    std::string out(prefix);
    if (value < 0 && !isZeroText(ip, fp)) out += '-';
    out += thousands ? groupThousands(ip, fs.ThousandSeparator) : ip;
    if (!fp.empty()) out += fs.DecimalSeparator + fp;
    if (ip.empty() && fp.empty()) out += '0';
    out += suffix;
    return out;
}

std::string FormatNumber(std::string_view format, double value) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        std::size_t j = i + 1;
        int decimals = 2;
        if (j < format.size() && format[j] == '.') {
            decimals = 0;
            ++j;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
                decimals = std::min(decimals * 10 + (format[j++] - '0'), 18);
        }
        if (j < format.size() && format[j] == 'n') {
            std::string pattern = "#,##0";
            if (decimals > 0) pattern += "." + std::string(static_cast<std::size_t>(decimals), '0');
            out += FormatFloat(pattern, value);
            i = j;
        } else if (j < format.size() && format[j] == '%') {
            out += '%';
            i = j;
        } else {
            out += '%';
        }
    }
    return out;
}

std::string FloatToStr(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string s(buf);
    // %G keeps trailing zeros out except in the exponent form's mantissa.
    const auto e = s.find('E');
    std::string mant = e == std::string::npos ? s : s.substr(0, e);
    std::string exp = e == std::string::npos ? std::string() : s.substr(e);
    if (mant.find('.') != std::string::npos) {
        while (!mant.empty() && mant.back() == '0') mant.pop_back();
        if (!mant.empty() && mant.back() == '.') mant.pop_back();
    }
    if (!exp.empty()) {
        // "E+05" -> "E+5" as the general form writes it.
        std::string sign(1, exp.size() > 1 ? exp[1] : '+');
        std::string digits = exp.substr(2);
        while (digits.size() > 1 && digits[0] == '0') digits.erase(digits.begin());
        exp = "E" + sign + digits;
    }
    const auto dot = mant.find('.');
    if (dot != std::string::npos) mant.replace(dot, 1, FormatSettings().DecimalSeparator);
    return mant + exp;
}

bool TryStrToFloat(std::string_view text, double& value) {
    const std::string& dec = FormatSettings().DecimalSeparator;
    std::string s;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t end = text.size();
    while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    if (i == end) return false;
    bool seenDot = false;
    for (; i < end; ++i) {
        const char c = text[i];
        if (!dec.empty() && text.compare(i, dec.size(), dec) == 0 && !seenDot) {
            s += '.';
            seenDot = true;
            i += dec.size() - 1;
        } else if (c == '.' && !seenDot) {
            s += '.';
            seenDot = true;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == 'e' || c == 'E') {
            s += c;
        } else {
            return false;
        }
    }
    char* stop = nullptr;
    const double v = std::strtod(s.c_str(), &stop);
    if (stop == s.c_str() || *stop != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

namespace {

// Writes value by pattern p onto out; the nested date and time patterns
// ("c", "ddddd", "t", "tt") are written in place, with the parts decoded once.
void localeAppendDateTime(std::string& out, std::string_view p, const TDateTimeParts& t, const TFormatSettings& fs) {
    bool lastWasHour = false;
    // Whether an "AMPM" follows, which makes hours 12-based.
    const bool twelve = [&] {
        for (std::size_t i = 0; i < p.size(); ++i)
            if (localeStartsWithLower(p, i, "ampm") || localeStartsWithLower(p, i, "am/pm")) return true;
        return false;
    }();
    auto count = [&](std::size_t i, char c) {
        std::size_t n = 0;
        while (i + n < p.size() && text::lower_ascii(p[i + n]) == c) ++n;
        return n;
    };
    for (std::size_t i = 0; i < p.size();) {
        const char c = text::lower_ascii(p[i]);
        if (p[i] == '"' || p[i] == '\'') {
            const char q = p[i];
            const auto close = p.find(q, i + 1);
            const auto stop = close == std::string_view::npos ? p.size() : close;
            out.append(p.substr(i + 1, stop - i - 1));
            i = stop == p.size() ? stop : stop + 1;
            continue;
        }
        if (localeStartsWithLower(p, i, "ampm")) {
            out += t.hour < 12 ? "AM" : "PM";
            i += 4;
            continue;
        }
        if (localeStartsWithLower(p, i, "am/pm")) {
            out += t.hour < 12 ? "am" : "pm";
            i += 5;
            continue;
        }
        std::size_t n = count(i, c);
        switch (c) {
        case 'c':
            localeAppendDateTime(out, fs.ShortDateFormat, t, fs);
            out += ' ';
            localeAppendDateTime(out, fs.LongTimeFormat, t, fs);
            n = 1;
            break;
        case 'd':
            if (n >= 5) { localeAppendDateTime(out, fs.ShortDateFormat, t, fs); n = 5; }
            else { localeAppendPadded(out, t.day, n >= 2 ? 2 : 0); n = std::min<std::size_t>(n, 2); }
            lastWasHour = false;
            break;
        case 't':
            if (n >= 2) { localeAppendDateTime(out, fs.LongTimeFormat, t, fs); n = 2; }
            else localeAppendDateTime(out, fs.LongTimeFormat, t, fs);
            break;
        case 'y':
            if (n >= 3) localeAppendPadded(out, t.year, 4);
            else localeAppendPadded(out, t.year % 100, 2);
            n = n >= 3 ? std::min<std::size_t>(n, 4) : n;
            break;
        case 'm':
            if (lastWasHour && n <= 2) localeAppendPadded(out, t.minute, n == 2 ? 2 : 0);
            else if (n >= 4) { out += kMonthNames[t.month - 1]; n = 4; }
            else if (n == 3) out += std::string_view(kMonthNames[t.month - 1]).substr(0, 3);
            else localeAppendPadded(out, t.month, n == 2 ? 2 : 0);
            lastWasHour = false;
            break;
        case 'h': {
            int h = t.hour;
            if (twelve) { h %= 12; if (h == 0) h = 12; }
            localeAppendPadded(out, h, n >= 2 ? 2 : 0);
            n = std::min<std::size_t>(n, 2);
            lastWasHour = true;
            i += n;
            continue;
        }
        case 'n':
            localeAppendPadded(out, t.minute, n >= 2 ? 2 : 0);
            n = std::min<std::size_t>(n, 2);
            break;
        case 's':
            localeAppendPadded(out, t.second, n >= 2 ? 2 : 0);
            n = std::min<std::size_t>(n, 2);
            break;
        case 'z':
            localeAppendPadded(out, t.millisecond, n >= 3 ? 3 : 0);
            n = std::min<std::size_t>(n, 3);
            break;
        case '/': out += fs.DateSeparator; n = 1; break;
        case ':': out += fs.TimeSeparator; n = 1; break;
        default: out += p[i]; n = 1; break;
        }
        if (c != 'm' && c != 'd' && c != ':' && c != ' ') lastWasHour = lastWasHour && c == ':';
        i += n;
    }
}

}  // namespace

std::string FormatDateTime(std::string_view p, TDateTime value) {
    TDateTimeParts t;
    try {
        t = DecodeDateTime(value);
    } catch (const std::exception&) {
        return {};
    }
    std::string out;
    out.reserve(p.size() + 16);
    localeAppendDateTime(out, p, t, FormatSettings());
    return out;
}

}  // namespace quorvel
