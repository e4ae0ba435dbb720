#include "qel/core/signature.h"
#include "qel/core/streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iomanip>
#include <vector>

namespace {

TEST(StringStreamTest, WritesIntoTheText) {
  Qel::OStrAscStream out(StrAsc("x="));
  out << 42 << ' ' << std::setw(4) << std::setfill('0') << 7;
  EXPECT_EQ(out.str().to_string(), "x=42 0007");
  out.str(StrAsc());
  out << std::hex << 255;
  EXPECT_EQ(out.str().to_string(), "ff");

  Qel::OStrUniStream wide;
  wide << L"\u00E9" << 12 << L"\U0001F600";
  EXPECT_EQ(wide.str().to_u16string(), std::u16string(u"\u00E912\U0001F600"));
}

TEST(BufferStreamTest, ReadsAndSeeksInPlace) {
  const char block[] = {'a', 'b', 'c'};
  Qel::IBuffStream in(block, 3);
  EXPECT_EQ(in.get(), 'a');
  EXPECT_EQ(in.tellg(), 1);
  in.seekg(3);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.get(), std::char_traits<char>::eof());
  in.clear();
  in.seekg(4);
  EXPECT_TRUE(in.fail());
  in.clear();
  in.seekg(-1, std::ios::end);
  EXPECT_EQ(in.get(), 'c');

  Qel::IBuffStream empty(nullptr, 10);
  EXPECT_EQ(empty.get(), std::char_traits<char>::eof());

  const char numbers[] = "12 3.5";
  Qel::IBuffStream parse(numbers, 6);
  int i = 0;
  double d = 0;
  parse >> i >> d;
  EXPECT_EQ(i, 12);
  EXPECT_EQ(d, 3.5);

  Qel::IBuffStreamw wide(u"42", 2);
  int w = 0;
  wide >> w;
  EXPECT_EQ(w, 42);
}

TEST(ListOfTest, IndexedWalkAndBounds) {
  ListOf<int> list;
  EXPECT_THROW(list.seekToIndex(0), Qel::MsgExcept);
  for (int i = 0; i < 10; ++i) list.add(i * 10);
  for (uint32 i : {0u, 9u, 5u, 4u, 6u, 1u, 8u}) EXPECT_EQ(list[i], int(i * 10));
  try {
    list.seekToIndex(10);
    FAIL();
  } catch (const Qel::MsgExcept& e) {
    EXPECT_STREQ(e.what(), "ListOf::seekToIndex: bounds error");
  }
  ListOf<int> copy(list);
  list.clear();
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(copy[3], 30);
}

TEST(SignatureTest, KnownValuesAndNullifier) {
  EXPECT_EQ(Qel::calc_signature(nullptr, 0, 0xAAAA), 0xAAAA);
  const uint8 zero = 0;
  EXPECT_EQ(Qel::calc_signature(&zero, 1, 0), 0);
  // 0x41 with seed 0xAAAA: r = rol(0xAA) = 0x55, new = 0x41 + 0x55 + 0xAA = 0x140 -> 0x40.
  const uint8 a = 0x41;
  EXPECT_EQ(Qel::calc_signature(&a, 1, 0xAAAA), 0xAA40);

  const std::vector<std::vector<uint8>> blocks = {{}, {1, 2, 3}, {0xFF, 0xFF, 0x00, 0x80}, {'h', 'e', 'l', 'l', 'o'}};
  for (auto block : blocks) {
    for (uint16 seed : {uint16(0xAAAA), uint16(0), uint16(0x1234)}) {
      const uint16 n = Qel::calc_sig_nullifier(Qel::calc_signature(block.data(), uint32(block.size()), seed));
      block.push_back(uint8(n >> 8));
      block.push_back(uint8(n & 0xFF));
      EXPECT_EQ(Qel::calc_signature(block.data(), uint32(block.size()), seed), 0);
      block.pop_back();
      block.pop_back();
    }
  }

  std::vector<uint8> hundred(100, 0xFF);
  EXPECT_EQ(Qel::sum_low_7_bits(hundred.data(), 100), 4508);
}

TEST(SignatureTest, FileSignatureMatchesBlockSignature) {
  std::vector<uint8> data(1500);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = uint8(i * 7);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fwrite(data.data(), 1, data.size(), file);
  std::rewind(file);
  EXPECT_EQ(Qel::calc_file_signature(file, 1300, 0xAAAA), Qel::calc_signature(data.data(), 1300));
  std::rewind(file);
  // Asking for more than the file holds stops at its end.
  EXPECT_EQ(Qel::calc_file_signature(file, 5000, 0xAAAA), Qel::calc_signature(data.data(), 1500));
  std::fclose(file);
}

}  // namespace
