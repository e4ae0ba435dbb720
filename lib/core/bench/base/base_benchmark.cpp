#include "qel/core/base64.h"
#include "qel/core/lgr_date.h"
#include "qel/core/shared_ptr.h"
#include "qel/core/strings.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_AppendCharacters(benchmark::State& state) {
  for (auto _ : state) {
    StrAsc text;
    for (int i = 0; i < state.range(0); ++i) text.append('x');
    benchmark::DoNotOptimize(text.storage());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendCharacters)->Arg(1 << 16);

void BM_Utf8RoundTrip(benchmark::State& state) {
  std::string text;
  while (text.size() < 1 << 16) text += "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80 plain ascii ";
  for (auto _ : state) {
    StrUni wide;
    wide.append_utf8(text.data(), uint32(text.size()));
    StrAsc back;
    wide.to_utf8(back);
    benchmark::DoNotOptimize(back.storage());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_Utf8RoundTrip);

void BM_SharedPtrCopy(benchmark::State& state) {
  Qel::SharedPtr<int> origin(new int(1));
  for (auto _ : state) {
    Qel::SharedPtr<int> copy(origin);
    benchmark::DoNotOptimize(copy.get_rep());
  }
}
BENCHMARK(BM_SharedPtrCopy);

void BM_DateFormat(benchmark::State& state) {
  const Qel::LgrDate date(2020, 1, 5, 12, 34, 56, 123456789);
  const StrAsc pattern("%Y-%m-%dT%H:%M:%S%x");
  for (auto _ : state) {
    StrAsc out;
    date.format(out, pattern);
    benchmark::DoNotOptimize(out.storage());
  }
}
BENCHMARK(BM_DateFormat);

void BM_Base64Decode(benchmark::State& state) {
  std::string bytes(1 << 16, '\x5A');
  StrAsc text;
  Qel::encode_base64(text, bytes.data(), uint32(bytes.size()));
  for (auto _ : state) {
    StrBin out;
    Qel::decode_base64(out, text.storage(), text.length());
    benchmark::DoNotOptimize(out.storage());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.length()));
}
BENCHMARK(BM_Base64Decode);

}  // namespace

BENCHMARK_MAIN();
