// Setting values and setting records: the typed value of one setting field,
// its conversions and comparison, and the in-memory record of one setting
// (name, id and fields held in a compact byte encoding).
#pragma once

#include "quorvel/client/QelStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The kind of one field value; the ordinal is the kind byte of the record
// encoding and the kind of a schema field.
enum class TVarType : std::uint8_t {
    vt_String = 0,
    vt_WideString = 1,
    vt_Integer = 2,
    vt_SmallInt = 3,
    vt_Int64 = 4,
    vt_Cardinal = 5,
    vt_Word = 6,
    vt_Byte = 7,
    vt_Boolean = 8,
    vt_Double = 9,
    vt_Extended = 10,
};
constexpr int kVarTypeCount = 11;

// A tagged value. Text is held as UTF-16 for both text kinds. The numeric
// members overlay each other: reading one of another width than the kind's
// is meaningless (but defined).
struct TQelValue {
    TVarType Kind = TVarType::vt_String;
    std::u16string Text;
    union {
        std::int32_t AsInteger;
        std::int16_t AsSmallInt;
        std::int64_t AsInt64;
        std::uint32_t AsCardinal;
        std::uint16_t AsWord;
        std::uint8_t AsByte;
        bool AsBoolean;
        double AsDouble;
        long double AsExtended;
        unsigned char Raw[16];
    };
    TQelValue() : Raw{} {}
    explicit TQelValue(TVarType kind) : Kind(kind), Raw{} {}

    static TQelValue Str(std::u16string_view s, TVarType kind = TVarType::vt_String);
    static TQelValue Int(std::int32_t v);
    static TQelValue Card(std::uint32_t v);
    static TQelValue Bool(bool v);
    static TQelValue Of(TVarType kind, std::int64_t v);  // any integer kind
    static TQelValue Real(TVarType kind, double v);       // vt_Double, vt_Extended

    bool IsText() const { return Kind == TVarType::vt_String || Kind == TVarType::vt_WideString; }
};

// Text of a schema default turned into a value of `Kind`. Malformed numbers
// give the value of their leading valid part (0 when there is none); a
// boolean text that is neither "true", "false" nor a number is false.
TQelValue StrToQelValue(std::string_view Text, TVarType Kind);
// Reads one value of Value.Kind from a message body at its position.
void ReadQelValue(TQelStream& Stream, TQelValue& Value);
// Appends one value in the wire coding of its kind.
void WriteQelValue(TQelStream& Stream, const TQelValue& Value);
// Compares by the kind of A.
bool SameQelValue(const TQelValue& A, const TQelValue& B);
// The value as the text form shows it.
std::string QelValueText(const TQelValue& Value);

// A field name paired with a value, for multi-field edits.
struct TSettingField {
    std::string name;
    TQelValue value;
};
using TSettingFieldArray = std::vector<TSettingField>;

class iSetting {
public:
    virtual ~iSetting() = default;
    virtual std::string GetName() const = 0;
    virtual void SetName(std::string_view Name) = 0;
    virtual std::uint32_t GetSettingID() const = 0;
    virtual void SetSettingID(std::uint32_t Id) = 0;
    virtual void Clear() = 0;
    virtual bool GetEdited() const = 0;
    virtual void SetEdited(bool Value) = 0;
    virtual const std::string& GetSettingData() const = 0;
    virtual void SetSettingData(std::string Data) = 0;
    virtual bool GetField(std::string_view Name, TQelValue& Value) const = 0;
    virtual void AddField(std::string_view Name, const TQelValue& Value) = 0;
    virtual void RemoveField(std::string_view Name) = 0;
    virtual void SetField(std::string_view Name, const TQelValue& Value) = 0;
    virtual bool GetFieldByIndex(std::uint32_t Index, std::string& Name, TQelValue& Value) const = 0;
    virtual bool GetFieldByIndex(std::uint32_t Index, TQelValue& Value) const = 0;
    virtual std::unique_ptr<TQelStream> ToStream() const = 0;
    virtual std::string Text() const = 0;
    virtual std::uint32_t Getcount() const = 0;
    virtual void Setcount(std::uint32_t Count) = 0;
    virtual std::uint32_t GetDeviceId() const = 0;
    virtual void SetDeviceId(std::uint32_t Id) = 0;
    virtual bool GetIgnored() const = 0;
    virtual void SetIgnored(bool Value) = 0;
    virtual bool GetAssociated() const = 0;
    virtual void SetAssociated(bool Value) = 0;
    virtual bool GetValue(std::u16string& Value, std::uint32_t Index) const = 0;
    virtual bool GetValue(std::int32_t& Value, std::uint32_t Index) const = 0;
    virtual bool GetValue(std::int16_t& Value, std::uint32_t Index) const = 0;
    virtual bool GetValue(std::int64_t& Value, std::uint32_t Index) const = 0;
    virtual bool GetValue(std::uint32_t& Value, std::uint32_t Index) const = 0;
    virtual bool GetValue(std::uint16_t& Value, std::uint32_t Index) const = 0;
    virtual bool GetValue(std::uint8_t& Value, std::uint32_t Index) const = 0;
    virtual bool GetValue(bool& Value, std::uint32_t Index) const = 0;
    virtual bool GetValue(double& Value, std::uint32_t Index) const = 0;
    virtual bool GetValue(long double& Value, std::uint32_t Index) const = 0;
    virtual std::string GetClipboardString() const = 0;
};

// Owners share a record; it is freed with the last reference.
using SettingRef = std::shared_ptr<iSetting>;

class TSetting final : public iSetting {
public:
    TSetting() = default;
    static SettingRef Create() { return std::make_shared<TSetting>(); }

    std::string GetName() const override { return FName; }
    void SetName(std::string_view Name) override { FName = Name; }
    std::uint32_t GetSettingID() const override { return FSettingID; }
    void SetSettingID(std::uint32_t Id) override { FSettingID = Id; }
    void Clear() override;
    bool GetEdited() const override { return FEdited; }
    void SetEdited(bool Value) override { FEdited = Value; }
    const std::string& GetSettingData() const override { return FSettingData; }
    void SetSettingData(std::string Data) override { FSettingData = std::move(Data); }
    bool GetField(std::string_view Name, TQelValue& Value) const override;
    void AddField(std::string_view Name, const TQelValue& Value) override { SetField(Name, Value); }
    void RemoveField(std::string_view Name) override;
    void SetField(std::string_view Name, const TQelValue& Value) override;
    bool GetFieldByIndex(std::uint32_t Index, std::string& Name, TQelValue& Value) const override;
    bool GetFieldByIndex(std::uint32_t Index, TQelValue& Value) const override;
    std::unique_ptr<TQelStream> ToStream() const override;
    std::string Text() const override;
    std::uint32_t Getcount() const override { return FNumberOfFields; }
    void Setcount(std::uint32_t Count) override { FNumberOfFields = Count; }
    std::uint32_t GetDeviceId() const override { return FDeviceId; }
    void SetDeviceId(std::uint32_t Id) override { FDeviceId = Id; }
    bool GetIgnored() const override { return FIgnored; }
    void SetIgnored(bool Value) override { FIgnored = Value; }
    bool GetAssociated() const override { return FAssociated; }
    void SetAssociated(bool Value) override { FAssociated = Value; }
    bool GetValue(std::u16string& Value, std::uint32_t Index) const override;
    bool GetValue(std::int32_t& Value, std::uint32_t Index) const override;
    bool GetValue(std::int16_t& Value, std::uint32_t Index) const override;
    bool GetValue(std::int64_t& Value, std::uint32_t Index) const override;
    bool GetValue(std::uint32_t& Value, std::uint32_t Index) const override;
    bool GetValue(std::uint16_t& Value, std::uint32_t Index) const override;
    bool GetValue(std::uint8_t& Value, std::uint32_t Index) const override;
    bool GetValue(bool& Value, std::uint32_t Index) const override;
    bool GetValue(double& Value, std::uint32_t Index) const override;
    bool GetValue(long double& Value, std::uint32_t Index) const override;
    std::string GetClipboardString() const override;

private:
    struct Rec {
        std::size_t begin = 0, end = 0;
        std::string name;
        TQelValue value;
    };
    // Walks the records; stops at the first malformed one.
    std::vector<Rec> Records() const;
    template <class T> bool GetNumber(T& Value, std::uint32_t Index) const;

    std::string FName;
    std::uint32_t FSettingID = 0;
    std::uint32_t FNumberOfFields = 0;
    std::string FSettingData;
    bool FEdited = false;
    std::uint32_t FDeviceId = 0;
    bool FIgnored = false;
    bool FAssociated = false;
};

}  // namespace quorvel
