#include "fast_data_fuzz.h"

#include "quorvel/monitor/FastDataDefs.h"

#include <cstdlib>

namespace quorvel::fuzz {

namespace {

using quorvel::FastData::TDataField;
using quorvel::FastData::TDataTable;

void FastFuzzCheck(bool ok) {
    if (!ok) std::abort();
}

// A table of one scalar, a 2 x 3 array, a 3 x 16 text array and a time stamp.
void FastFuzzTable(TDataTable& t) {
    t.FieldList.Add("RecNum", std::make_unique<TDataField>("RecNum", 3));
    t.FieldList.Add("TimeStamp", std::make_unique<TDataField>("TimeStamp", 32));
    t.FieldList.Add("BattV", std::make_unique<TDataField>("BattV", 9));
    auto volt = std::make_unique<TDataField>("Volt", 9);
    volt->FNumDims = 2;
    volt->FDimSize = {2, 3};
    volt->PieceSize = {6};
    volt->PieceStartIdx = {"1\n1"};
    t.FieldList.Add("Volt", std::move(volt));
    auto name = std::make_unique<TDataField>("Name", 11);
    name->FNumDims = 2;
    name->FDimSize = {3, 16};
    name->PieceSize = {48};
    name->PieceStartIdx = {"1\n1"};
    t.FieldList.Add("Name", std::move(name));
}

}  // namespace

int fast_data_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    TQelStream m(data + 1, size - 1);
    TDataTable t("Fuzz", 1);
    switch (data[0] % 6) {
    case 0:
        t.ReadDefinition(m);
        for (std::size_t i = 0; i < t.FieldList.Count(); ++i) t.FieldList.At(i)->Expansion();
        break;
    case 1:
    case 2:
        FastFuzzTable(t);
        t.ReadAdviseDescription(m, data[0] % 6 == 2);
        FastFuzzCheck(t.FieldOrderList.Names().size() >= 2);
        break;
    case 3:
        FastFuzzTable(t);
        t.ReadMonitorDescription(m);
        break;
    case 4: {
        FastFuzzTable(t);
        static const std::int32_t codes[] = {1, 2, 3, 5, 6, 7, 8, 10, 11, 14, 18, 21, 32, 0, 40};
        for (std::size_t i = 0; m.Remaining() > 0 && i < 4096; ++i) {
            const std::size_t before = m.Position();
            const std::int32_t code = codes[i % (sizeof codes / sizeof codes[0])];
            if (code == 11) continue;
            if (i % 2) quorvel::FastData::ReadValue(m, code);
            else quorvel::FastData::ReadValueText(m, code);
            FastFuzzCheck(m.Position() - before == quorvel::FastData::ValueWidth(code) || m.cmpEnd() > 0 ||
                          m.Remaining() == 0);
        }
        break;
    }
    default: {
        TQelVariant v;
        quorvel::FastData::ReadVariableReply(m, v);
        break;
    }
    }
    return 0;
}

}  // namespace quorvel::fuzz
