// The about window's background scaling: the splash-sized picture (529 x 193)
// stretched to a 1280-pixel-wide window with the Lanczos-3 resampler, beside
// wxImage's own high-quality rescale of the same picture as the anchor.
#include "quorvel/frame/BitmapResampler.h"

#include <benchmark/benchmark.h>

#include <wx/image.h>

namespace {

constexpr int kBenchSrcW = 529, kBenchSrcH = 193, kBenchDstW = 1280, kBenchDstH = 467;

quorvel::TBitmap24 BenchPicture() {
    quorvel::TBitmap24 bmp(kBenchSrcW, kBenchSrcH);
    for (int y = 0; y < kBenchSrcH; ++y)
        for (int x = 0; x < kBenchSrcW * 3; ++x) bmp.ScanLine(y)[x] = static_cast<unsigned char>((x * 7 + y * 13) & 0xff);
    return bmp;
}

void BM_StretchBitmapLanczos3(benchmark::State& state) {
    const quorvel::TBitmap24 src = BenchPicture();
    quorvel::TBitmap24 dst(kBenchDstW, kBenchDstH);
    for (auto _ : state) {
        quorvel::StretchBitmap(src, dst, false);
        benchmark::DoNotOptimize(dst.ScanLine(0));
    }
}
BENCHMARK(BM_StretchBitmapLanczos3)->Unit(benchmark::kMillisecond);

void BM_WxImageRescaleHigh(benchmark::State& state) {
    const quorvel::TBitmap24 src = BenchPicture();
    wxImage image(kBenchSrcW, kBenchSrcH, false);
    for (int y = 0; y < kBenchSrcH; ++y)
        for (int x = 0; x < kBenchSrcW; ++x) {
            const unsigned char* p = src.ScanLine(y) + x * 3;
            image.SetRGB(x, y, p[2], p[1], p[0]);
        }
    for (auto _ : state) {
        wxImage scaled = image.Scale(kBenchDstW, kBenchDstH, wxIMAGE_QUALITY_HIGH);
        benchmark::DoNotOptimize(scaled.GetData());
    }
}
BENCHMARK(BM_WxImageRescaleHigh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
