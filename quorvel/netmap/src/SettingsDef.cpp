#include "quorvel/netmap/SettingsDef.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "qel/platform/codepage.h"

namespace quorvel::settingsdef {

namespace {

const char kBuiltIn[] =
#include "SettingsDef.inc"
#include "quorvel/client/CaseBlindText.h"
    ;

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

TSettingsLibrary* gShared = nullptr;
int gRefs = 0;

}  // namespace

std::string_view BuiltInSettingsText() { return {kBuiltIn, sizeof kBuiltIn - 1}; }

TVarType VarTypeFromName(std::string_view w) {
    struct Word {
        const char* a;
        const char* b;
        const char* c;
        TVarType k;
    };
    static const Word words[] = {
        {"AsciiString", "vt_String", nullptr, TVarType::vt_String},
        {"UnicodeString", "vt_WideString", nullptr, TVarType::vt_WideString},
        {"Int4", "vt_Integer", nullptr, TVarType::vt_Integer},
        {"Int2", "vt_SmallInt", nullptr, TVarType::vt_SmallInt},
        {"Int8", "vt_Int64", nullptr, TVarType::vt_Int64},
        {"Uint31", "Uint4", "vt_Cardinal", TVarType::vt_Cardinal},
        {"Uint2", "vt_Word", nullptr, TVarType::vt_Word},
        {"byte", "vt_Byte", nullptr, TVarType::vt_Byte},
        {"boolean", "vt_Boolean", nullptr, TVarType::vt_Boolean},
        {"IEEE4", "vt_Double", nullptr, TVarType::vt_Double},
        {"IEEE8", "vt_Extended", nullptr, TVarType::vt_Extended},
    };
    for (const auto& e : words)
        if (text::same_ascii(w, e.a) || text::same_ascii(w, e.b) || (e.c && text::same_ascii(w, e.c))) return e.k;
    return TVarType::vt_Cardinal;
}

// ---- parser -----------------------------------------------------------------

class Parser {
public:
    Parser(TSettingsLibrary& lib, std::string_view text) : lib_(lib), t_(text) {}

    void Run() {
        while (true) {
            SkipBlanks();
            char c = Peek();
            if (AtEnd()) return;
            if (!IsAlpha(c)) {
                if (!recovering_) Error("name expected");
                ++p_;
                continue;
            }
            std::string w = Word();
            if (text::same_ascii(w, "End")) return;
            TSettingDefinitionList* list = text::same_ascii(w, "Setting") ? &lib_.FSettingDefinitions
                                           : text::same_ascii(w, "collectAreaSetting")
                                               ? &lib_.FCollectAreaSettingDefinitions
                                           : text::same_ascii(w, "orvaneSetting") ? &lib_.FOrvaneSettingDefinitions
                                                                                  : nullptr;
            if (!list) continue;
            recovering_ = false;
            if (!Entry(*list)) recovering_ = true;
        }
    }

private:
    // Current character, CR and LF dropped (LF counts a line); 0 at the end.
    char Peek() {
        while (p_ < t_.size() && (t_[p_] == '\r' || t_[p_] == '\n')) {
            if (t_[p_] == '\n') ++line_;
            ++p_;
        }
        return p_ < t_.size() ? t_[p_] : '\0';
    }
    bool AtEnd() {
        Peek();
        return p_ >= t_.size();
    }
    void SkipBlanks() {
        while (!AtEnd() && Peek() == ' ') ++p_;
    }
    void Error(const std::string& text) {
        if (lib_.OnError) lib_.OnError(text + " Line " + std::to_string(line_));
    }
    // Letters and digits from the position (the first already checked).
    std::string Word() {
        std::string w;
        while (!AtEnd() && (IsAlpha(Peek()) || IsDigit(Peek()))) w += t_[p_++];
        return w;
    }
    bool Name(std::string& out) {
        SkipBlanks();
        if (!IsAlpha(Peek()) || AtEnd()) {
            Error("name expected");
            return false;
        }
        out = Word();
        return true;
    }
    bool Expect(char ch, const char* err) {
        SkipBlanks();
        if (!AtEnd() && Peek() == ch) {
            ++p_;
            return true;
        }
        Error(err);
        return false;
    }
    bool Optional(char ch) {
        SkipBlanks();
        if (!AtEnd() && Peek() == ch) {
            ++p_;
            return true;
        }
        return false;
    }
    bool Cardinal(std::uint32_t& out) {
        SkipBlanks();
        std::string d;
        while (!AtEnd() && IsDigit(Peek())) d += t_[p_++];
        out = 0;
        auto r = std::from_chars(d.data(), d.data() + d.size(), out);
        if (d.empty() || r.ec != std::errc()) {
            out = 0;
            Error("cardinal expected");
            return false;
        }
        return true;
    }
    bool ValueWord(std::string& out, bool multiplier) {
        SkipBlanks();
        char c = Peek();
        if (AtEnd() || !(IsAlpha(c) || IsDigit(c))) {
            Error("Name or value expected.");
            return false;
        }
        out.assign(1, t_[p_++]);
        while (!AtEnd()) {
            c = Peek();
            bool ok = multiplier ? (IsDigit(c) || c == '.') : (IsAlpha(c) || IsDigit(c));
            if (!ok) break;
            out += t_[p_++];
        }
        return true;
    }
    bool Quoted(std::string& out) {
        SkipBlanks();
        if (AtEnd() || Peek() != '\'') {
            Error("String expression expected.");
            return false;
        }
        ++p_;
        out.clear();
        while (!AtEnd() && Peek() != '\'') out += t_[p_++];
        if (!AtEnd()) ++p_;
        return true;
    }
    // Steps past the rest of a broken item: up to and including ';', or up
    // to a '}' or ']' that closes the entry or group.
    void SkipItem() {
        while (!AtEnd()) {
            char c = Peek();
            if (c == '}' || c == ']') return;
            ++p_;
            if (c == ';') return;
        }
    }

    // Reads "(name, type [, default [, multiplier]]);" into a new field;
    // false when the field could not be added.
    bool FieldSpec(TSettingDefinition& def, bool index) {
        TSettingField f;
        if (!Expect('(', "'(' Expected") || !Name(f.Name) || !Expect(',', "',' Expected")) {
            SkipItem();
            return false;
        }
        std::string type;
        Name(type);
        f.Kind = VarTypeFromName(type);
        f.DefaultValue = TQelValue(f.Kind);
        f.IndexField = index;
        if (Optional(',')) {
            std::string d;
            bool got = f.Kind == TVarType::vt_String ? Quoted(d) : ValueWord(d, false);
            if (got && !text::same_ascii(d, "ignore")) f.DefaultValue = StrToQelValue(d, f.Kind);
            if (Optional(',')) {
                std::string m;
                if (ValueWord(m, true)) {
                    f.UseMultiplier = true;
                    double v = 0;
                    auto r = std::from_chars(m.data(), m.data() + m.size(), v);
                    if (r.ec != std::errc() || r.ptr != m.data() + m.size())
                        Error("Invalid multiplier");
                    else
                        f.Multiplier = v;
                }
            }
        }
        def.Fields.push_back(std::move(f));
        if (Expect(')', "')' Expected"))
            Expect(';', "';' Expected");
        else
            SkipItem();
        return true;
    }

    // Reads an entry after its section keyword; false when an error ended it.
    bool Entry(TSettingDefinitionList& list) {
        std::string name;
        if (!Name(name)) return false;
        list.push_back(std::make_unique<TSettingDefinition>());
        TSettingDefinition& def = *list.back();
        def.Name = name;
        if (!Expect('{', "'{' Expected")) return false;
        while (true) {
            SkipBlanks();
            if (AtEnd()) return true;
            char c = Peek();
            if (c == '}') {
                ++p_;
                return true;
            }
            if (!IsAlpha(c)) {
                Error("name expected");
                ++p_;
                continue;
            }
            std::string kw = Word();
            if (text::same_ascii(kw, "Id")) {
                if (!Expect('=', "'=' Expected")) return false;
                Cardinal(def.SettingId);
                Optional(';');
            } else if (text::same_ascii(kw, "ReadOnly")) {
                def.ReadOnly_ = true;
                Optional(';');
            } else if (text::same_ascii(kw, "Unique")) {
                def.Unique = true;
                def.UniqueEntries.emplace_back();
                if (Optional('(')) {
                    auto& u = def.UniqueEntries.back();
                    std::string model;
                    if (!Name(model)) return false;
                    u.RootType = TOrvaneDevice::ModelToDevType(model);
                    if (!Expect(',', "',' Expected") || !Quoted(u.Warning)) return false;
                    if (Optional(',')) {
                        std::string w;
                        if (!Name(w)) return false;
                        u.Immediate = text::same_ascii(w, "Immediate");
                    }
                    if (!Expect(')', "')' Expected")) return false;
                }
                Optional(';');
            } else if (text::same_ascii(kw, "UniqueRootException")) {
                std::uint32_t id = 0;
                bool value = false;
                if (!Expect('(', "'(' Expected") || !Cardinal(id)) return false;
                if (Optional(',')) {
                    std::string w;
                    if (!Name(w)) return false;
                    value = text::same_ascii(w, "True");
                }
                if (!Expect(')', "')' Expected")) return false;
                if (def.UniqueEntries.empty()) {
                    Error("There is no unique entry to modify.");
                    return false;
                }
                def.UniqueEntries.back().RootExceptionSetting = id;
                def.UniqueEntries.back().RootExceptionValue = value;
                Optional(';');
            } else if (text::same_ascii(kw, "UniqueException")) {
                std::string model;
                if (!Expect('(', "'(' Expected") || !Name(model) || !Expect(')', "')' Expected"))
                    return false;
                auto t = static_cast<std::size_t>(TOrvaneDevice::ModelToDevType(model));
                if (t < def.UniqueExceptions.size()) def.UniqueExceptions.set(t);
                Optional(';');
            } else if (text::same_ascii(kw, "Field")) {
                FieldSpec(def, false);
            } else if (text::same_ascii(kw, "IndexField")) {
                bool added = FieldSpec(def, true);
                std::size_t at = def.Fields.size() - 1;
                if (!Optional('[')) {
                    if (added) def.Fields[at].IndexField = false;
                    continue;
                }
                Group(def, added ? at : SIZE_MAX);
            }
            // Other words are stepped over.
        }
    }

    void Group(TSettingDefinition& def, std::size_t indexAt) {
        while (true) {
            SkipBlanks();
            if (AtEnd()) return;
            char c = Peek();
            if (c == ']') {
                ++p_;
                return;
            }
            if (c == '}') return;
            if (!IsAlpha(c)) {
                Error("name expected");
                ++p_;
                continue;
            }
            if (text::same_ascii(Word(), "Field") && FieldSpec(def, false) && indexAt != SIZE_MAX)
                ++def.Fields[indexAt].nIndexedFields;
        }
    }

    TSettingsLibrary& lib_;
    std::string_view t_;
    std::size_t p_ = 0;
    int line_ = 1;
    bool recovering_ = false;
};

// ---- library ----------------------------------------------------------------

TSettingsLibrary* TSettingsLibrary::Create() {
    if (!gShared) gShared = new TSettingsLibrary();
    ++gRefs;
    return gShared;
}

void TSettingsLibrary::Free() {
    if (gRefs > 0 && --gRefs == 0) {
        delete gShared;
        gShared = nullptr;
    }
}

int TSettingsLibrary::RefCount() { return gRefs; }

void TSettingsLibrary::LoadFromText(std::string_view Text) { Parser(*this, Text).Run(); }

void TSettingsLibrary::LoadFromFile(const std::string& Filename) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(Filename, ec)) {
        std::ifstream in(Filename, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.bad()) {
            // The file is in the ANSI code page; names and texts are kept as UTF-8.
            LoadFromText(qel::platform::codepage::cp1252_to_utf8(text));
            return;
        }
        if (OnError) OnError("Unable to read \"" + Filename + "\"; using the built-in settings.");
    }
    std::string text;
    for (char c : BuiltInSettingsText())
        if (static_cast<unsigned char>(c) >= 32) text += c;
    LoadFromText(text);
}

namespace {
const TSettingDefinition* FindById(const TSettingDefinitionList& l, std::uint32_t id) {
    for (const auto& d : l)
        if (d->SettingId == id) return d.get();
    return nullptr;
}
}  // namespace

const TSettingDefinition* TSettingsLibrary::GetSettingDefinitionByID(std::uint32_t Id) const {
    return FindById(FSettingDefinitions, Id);
}
const TSettingDefinition* TSettingsLibrary::GetCollectAreaSettingDefinitionByID(std::uint32_t Id) const {
    return FindById(FCollectAreaSettingDefinitions, Id);
}
const TSettingDefinition* TSettingsLibrary::GetOrvaneSettingDefinitionByID(std::uint32_t Id) const {
    return FindById(FOrvaneSettingDefinitions, Id);
}

// ---- settings block -----------------------------------------------------------

namespace {

std::size_t WireSize(TVarType k) {
    switch (k) {
        case TVarType::vt_SmallInt:
        case TVarType::vt_Word:
            return 2;
        case TVarType::vt_Int64:
        case TVarType::vt_Extended:
            return 8;
        case TVarType::vt_Byte:
        case TVarType::vt_Boolean:
            return 1;
        default:
            return 4;  // text kinds: their count
    }
}

std::uint32_t PeekBE32(const TQelStream& s) {
    const std::uint8_t* m = s.Memory() + s.Position();
    return (std::uint32_t(m[0]) << 24) | (std::uint32_t(m[1]) << 16) | (std::uint32_t(m[2]) << 8) | m[3];
}

class BlockReader {
public:
    BlockReader(TQelStream& s, bool outcomes, const TSettingsBlockOwner& owner, bool apply)
        : s_(s), outcomes_(outcomes), owner_(owner), apply_(apply) {}

    bool Run(std::string& error) {
        if (!Have(4, s_.Size())) return Fail(error, "the block ends before its entry count");
        std::uint32_t count = s_.readUInt31();
        // Every entry takes at least 8 bytes (id and outcome or length).
        if (count > s_.Remaining() / 8)
            return Fail(error, "it announces " + std::to_string(count) + " entries but holds only " +
                                   std::to_string(s_.Remaining()) + " bytes");
        for (std::uint32_t i = 1; i <= count; ++i) {
            entry_ = i;
            if (!Entry(error)) return false;
        }
        return true;
    }

private:
    bool Have(std::size_t n, std::size_t end) const {
        return s_.Position() <= end && end - s_.Position() >= n;
    }
    bool Fail(std::string& error, const std::string& why) {
        error = "Malformed settings block: " + why + ".";
        return false;
    }
    bool FailEntry(std::string& error, const std::string& why) {
        return Fail(error,
                    "entry " + std::to_string(entry_) + " (setting " + std::to_string(id_) + ") " + why);
    }

    // Reads one field value that must lie before `end`.
    bool Field(TVarType kind, std::size_t end, TQelValue& v, std::string& error) {
        std::size_t n = WireSize(kind);
        if (!Have(n, end)) return FailEntry(error, "runs past its value length");
        if (kind == TVarType::vt_String || kind == TVarType::vt_WideString) {
            std::uint64_t bytes = std::uint64_t(PeekBE32(s_)) * (kind == TVarType::vt_WideString ? 2 : 1);
            if (end - s_.Position() - 4 < bytes)
                return FailEntry(error, "has a text running past its value length");
        }
        v = TQelValue(kind);
        ReadQelValue(s_, v);
        return true;
    }

    bool Entry(std::string& error) {
        const std::size_t size = s_.Size();
        if (!Have(4, size)) return Fail(error, "entry " + std::to_string(entry_) + " is cut off");
        id_ = s_.readUInt31();
        if (outcomes_) {
            if (!Have(4, size)) return FailEntry(error, "is cut off before its outcome");
            if (s_.readUInt31() != 1) return true;
        }
        if (!Have(4, size)) return FailEntry(error, "is cut off before its length");
        std::uint32_t length = s_.readUInt31();
        if (length > s_.Remaining())
            return FailEntry(error, "announces " + std::to_string(length) + " value bytes but only " +
                                        std::to_string(s_.Remaining()) + " remain");
        const std::size_t end = s_.Position() + length;
        SettingRef rec = apply_ ? owner_.RecordFor(id_) : nullptr;
        const TSettingDefinition* def = owner_.Lookup ? owner_.Lookup(id_) : nullptr;
        if (!def || (owner_.Takes && !owner_.Takes(id_))) {
            s_.SetPosition(end);
            return true;
        }
        if (rec) {
            rec->Clear();
            rec->SetName(def->Name);
            rec->SetSettingID(id_);
        }
        const auto& fields = def->Fields;
        TQelValue v;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (!Field(fields[f].Kind, end, v, error)) return false;
            if (rec) rec->SetField(fields[f].Name, v);
            if (!fields[f].IndexField) continue;
            std::uint32_t n = v.AsCardinal;
            std::size_t group = std::min<std::size_t>(fields[f].nIndexedFields, fields.size() - f - 1);
            std::size_t least = 0;
            for (std::size_t g = 1; g <= group; ++g) least += WireSize(fields[f + g].Kind);
            if (group == 0) n = 0;
            if (least > 0 && n > (end - s_.Position()) / least)
                return FailEntry(
                    error, "announces " + std::to_string(n) + " group entries that do not fit its value");
            for (std::uint32_t k = 1; k <= n; ++k)
                for (std::size_t g = 1; g <= group; ++g) {
                    if (!Field(fields[f + g].Kind, end, v, error)) return false;
                    if (rec) rec->SetField(fields[f + g].Name + std::to_string(k), v);
                }
            break;
        }
        s_.SetPosition(end);
        return true;
    }

    TQelStream& s_;
    bool outcomes_;
    const TSettingsBlockOwner& owner_;
    bool apply_;
    std::uint32_t entry_ = 0;
    std::uint32_t id_ = 0;
};

}  // namespace

bool DecodeSettingsBlock(TQelStream& Stream, bool WithOutcomes, const TSettingsBlockOwner& Owner,
                         std::string& Error) {
    const std::size_t start = Stream.Position();
    if (!BlockReader(Stream, WithOutcomes, Owner, false).Run(Error)) {
        Stream.SetPosition(start);
        return false;
    }
    Stream.SetPosition(start);
    return BlockReader(Stream, WithOutcomes, Owner, true).Run(Error);
}

}  // namespace quorvel::settingsdef
