#include "quorvel/client/QelStream.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

#include <functional>

using quorvel::TQelStream;
using quorvel::testing::Hex;

namespace {

struct WriteCase {
    const char* name;
    std::function<void(TQelStream&)> write;
    const char* expected;  // written by hand, "HH HH ..."
};

TEST(QelStream, AppendWritesTheWireForm) {
    const WriteCase cases[] = {
        {"byte", [](TQelStream& s) { s.appendByte(0xA5); }, "A5"},
        {"uint2 high byte first", [](TQelStream& s) { s.appendUint2(0x1234); }, "12 34"},
        {"int2 negative", [](TQelStream& s) { s.appendInt2(-2); }, "FF FE"},
        {"uint4 reversed is big-endian", [](TQelStream& s) { s.appendUInt4(0x01020304, true); }, "01 02 03 04"},
        {"uint4 host order", [](TQelStream& s) { s.appendUInt4(0x01020304, false); }, "04 03 02 01"},
        {"int4 1 host order", [](TQelStream& s) { s.appendInt4(1, false); }, "01 00 00 00"},
        {"int4 1 big-endian", [](TQelStream& s) { s.appendInt4(1, true); }, "00 00 00 01"},
        {"int4 -1", [](TQelStream& s) { s.appendInt4(-1, true); }, "FF FF FF FF"},
        {"uint31 not masked", [](TQelStream& s) { s.appendUInt31(2147483649u); }, "80 00 00 01"},
        {"int8", [](TQelStream& s) { s.appendInt8(0x0102030405060708); }, "01 02 03 04 05 06 07 08"},
        {"int8 negative", [](TQelStream& s) { s.appendInt8(-256); }, "FF FF FF FF FF FF FF 00"},
        {"ieee4 1.0", [](TQelStream& s) { s.appendIeee4(1.0f); }, "3F 80 00 00"},
        {"ieee4 -2.5", [](TQelStream& s) { s.appendIeee4(-2.5f); }, "C0 20 00 00"},
        {"ieee8 1.0", [](TQelStream& s) { s.appendIeee8(1.0); }, "3F F0 00 00 00 00 00 00"},
        {"bool true", [](TQelStream& s) { s.appendBool(true); }, "FF"},
        {"bool false", [](TQelStream& s) { s.appendBool(false); }, "00"},
        {"ascii char", [](TQelStream& s) { s.appendAscii('A'); }, "41"},
        {"unicode char", [](TQelStream& s) { s.appendUnicode(u'\u20AC'); }, "20 AC"},
        {"empty ascii string", [](TQelStream& s) { s.appendAsciiString(""); }, "00 00 00 00"},
        {"ascii string e-acute", [](TQelStream& s) { s.appendAsciiString("\xC3\xA9"); }, "00 00 00 02 C3 A9"},
        {"unicode string AB", [](TQelStream& s) { s.appendUnicodeString(u"AB"); }, "00 00 00 02 00 41 00 42"},
        {"unicode surrogate pair counts two",
         [](TQelStream& s) { s.appendUnicodeString(u"\U0001F600"); }, "00 00 00 02 D8 3D DE 00"},
        {"empty unicode string", [](TQelStream& s) { s.appendUnicodeString(u""); }, "00 00 00 00"},
        {"byte array of 0", [](TQelStream& s) { s.appendByteArray(nullptr, 0); }, "00 00 00 00"},
        {"byte array",
         [](TQelStream& s) {
             const std::uint8_t b[] = {9, 8, 7};
             s.appendByteArray(b, 3);
         },
         "00 00 00 03 09 08 07"},
        {"empty uint31 array", [](TQelStream& s) { s.appendUint31Array({}); }, "00 00 00 00"},
        {"uint31 array", [](TQelStream& s) { s.appendUint31Array({1, 0x80000000u}); },
         "00 00 00 02 00 00 00 01 80 00 00 00"},
        {"hex: lower case skipped, trailing group dropped",
         [](TQelStream& s) { s.appendHex("01 02 ff 3"); }, "01 02"},
        {"hex: CR and LF end a group, low 8 bits kept",
         [](TQelStream& s) { s.appendHex("1\r1FF\nA,B "); }, "01 FF AB"},
        {"hex: empty text", [](TQelStream& s) { s.appendHex(""); }, ""},
        {"write past the end zero-fills",
         [](TQelStream& s) {
             s.SetPosition(2);
             s.appendByte(7);
         },
         "00 00 07"},
        {"write inside overwrites",
         [](TQelStream& s) {
             s.appendUInt31(0xAABBCCDD);
             s.SetPosition(1);
             s.appendByte(0);
         },
         "AA 00 CC DD"},
    };
    for (const auto& c : cases) {
        TQelStream s;
        c.write(s);
        EXPECT_EQ(s.Bytes(), Hex(c.expected)) << c.name;
    }
}

TEST(QelStream, ToStrRendersEveryByteWhateverThePosition) {
    TQelStream s(Hex("00 AB"));
    s.SetPosition(1);
    EXPECT_EQ(s.toStr(), "00 AB ");
    EXPECT_EQ(TQelStream().toStr(), "");
    // toStr output is accepted by appendHex unchanged.
    TQelStream t;
    t.appendHex(s.toStr());
    EXPECT_EQ(t.Bytes(), Hex("00 AB"));
}

TEST(QelStream, ReadsDecodeTheWireForm) {
    {
        TQelStream s(Hex("01 12 34 FF FE 04 03 02 01 80 00 00 01"));
        EXPECT_TRUE(s.readBool());
        EXPECT_EQ(s.readUint2(), 0x1234);
        EXPECT_EQ(s.readInt2(), -2);
        EXPECT_EQ(s.readUInt4(false), 0x01020304u);
        EXPECT_EQ(s.readUInt31(), 2147483649u);
        EXPECT_EQ(s.cmpEnd(), 0);
    }
    {
        TQelStream s(Hex("3F 80 C0 20 00 00 3F F0 00 00 00 00 00 00 FF FF FF FF FF FF FF 00"));
        EXPECT_EQ(s.readIeee2(), 1.0f);
        EXPECT_EQ(s.readIeee4(), -2.5f);
        EXPECT_EQ(s.readIeee8(), 1.0);
        EXPECT_EQ(s.readInt8(), -256);
    }
    {
        TQelStream s(Hex("00 00 00 02 C3 A9 00 00 00 02 00 41 00 42 00 00 00 02 00 00 00 00 00 00 00 07 FF FF FF FF"));
        EXPECT_EQ(s.readAsciiString(), "\xC3\xA9");
        EXPECT_EQ(s.readUnicodeString(), u"AB");
        EXPECT_EQ(s.readUint31Array(), (quorvel::Uint31Array{0, 7}));
        EXPECT_EQ(s.readUint31Array(), quorvel::Uint31Array{});  // negative count
        EXPECT_EQ(s.cmpEnd(), 0);
    }
}

TEST(QelStream, ShortBuffersNeverRaise) {
    {
        // A fixed-size value at the end is 0 in its missing bytes.
        TQelStream s(Hex("12"));
        EXPECT_EQ(s.readUInt31(), 0x12000000u);
        EXPECT_EQ(s.cmpEnd(), 0);
        EXPECT_EQ(s.readByte(), 0);
        EXPECT_FALSE(s.readBool());
    }
    {
        // A string whose count runs past the end holds the bytes that remain.
        TQelStream s(Hex("00 00 00 05 41 42"));
        EXPECT_EQ(s.readAsciiString(), "AB");
        TQelStream u(Hex("00 00 00 05 00 41 00"));
        // The odd byte makes a unit whose missing low byte is 0.
        EXPECT_EQ(u.readUnicodeString(), std::u16string(u"A\0", 2));
    }
    {
        // A huge element count from outside allocates only what is there.
        TQelStream s(Hex("7F FF FF FF 00 00 00 09"));
        EXPECT_EQ(s.readUint31Array(), quorvel::Uint31Array{9});
    }
    {
        TQelStream s(Hex("80 00 00 00"));
        EXPECT_EQ(s.readAsciiString(), "");
        EXPECT_EQ(s.cmpEnd(), 0);
    }
}

TEST(QelStream, ReadByteArray) {
    std::uint8_t buf[16] = {};
    {
        // Length 20 with 10 bytes left: 0, position stays after the length.
        TQelStream s(Hex("00 00 00 14 01 02 03 04 05 06 07 08 09 0A"));
        EXPECT_EQ(s.readByteArray(buf, sizeof buf), 0);
        EXPECT_EQ(s.Position(), 4u);
    }
    {
        TQelStream s(Hex("00 00 00 00 FF FF FF FF 00 00 00 03 0A 0B 0C"));
        EXPECT_EQ(s.readByteArray(buf, sizeof buf), 0);
        EXPECT_EQ(s.readByteArray(buf, sizeof buf), 0);  // negative length
        EXPECT_EQ(s.Position(), 8u);
        EXPECT_EQ(s.readByteArray(buf, sizeof buf), 3);
        EXPECT_EQ(buf[0], 0x0A);
        EXPECT_EQ(buf[2], 0x0C);
        EXPECT_EQ(s.cmpEnd(), 0);
    }
    {
        // A stored length above the buffer fills it, never more, and skips the rest.
        std::uint8_t small[3] = {};
        TQelStream s(Hex("00 00 00 05 01 02 03 04 05 EE"));
        EXPECT_EQ(s.readByteArray(small, sizeof small), 3);
        EXPECT_EQ(small[2], 3);
        EXPECT_EQ(s.readByte(), 0xEE);
    }
}

TEST(QelStream, CmpEndAndRewind) {
    TQelStream s;
    EXPECT_EQ(s.cmpEnd(), 0);
    s.appendUint2(1);
    EXPECT_EQ(s.cmpEnd(), 0);
    s.rewind();
    EXPECT_EQ(s.cmpEnd(), -1);
    s.SetPosition(3);
    EXPECT_EQ(s.cmpEnd(), 1);
    EXPECT_EQ(s.readByte(), 0);
    EXPECT_EQ(s.Position(), 3u);  // nothing was there, nothing advanced
}

// A count from the wire against the bytes that follow it: three entries of
// four bytes announced, two there.
TEST(QelStream, CountsAreBoundedByTheRestOfTheBody) {
    auto body = [] {
        TQelStream s;
        s.appendHex("00 00 00 03 01 02 03 04 05 06 07 08 ");
        s.rewind();
        return s;
    };
    std::uint32_t count = 99;
    auto s = body();
    EXPECT_FALSE(quorvel::ReadBoundedCount(s, 4, count));
    s = body();
    EXPECT_TRUE(quorvel::ReadBoundedCount(s, 2, count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(s.Position(), 4u);
    s = body();
    EXPECT_EQ(quorvel::ReadClampedCount(s, 4), 2u);

    TQelStream shortBody;
    shortBody.appendHex("00 00 ");
    shortBody.rewind();
    EXPECT_FALSE(quorvel::ReadBoundedCount(shortBody, 1, count));

    auto rest = body();
    rest.SetPosition(4);
    quorvel::SkipRest(&rest);
    EXPECT_EQ(rest.cmpEnd(), 0);
    quorvel::SkipRest(nullptr);

    TQelStream text;
    text.appendUnicodeString(u"Ärger");
    text.rewind();
    EXPECT_EQ(quorvel::ReadUtf8Text(text), "Ärger");
}

}  // namespace
