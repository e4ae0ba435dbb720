// The resampler: filter values, contributor lists worked out by hand from
// the filter, copies at the same size, mirrored edge taps, pictures too
// small to resample, and clamping of the weighted sums.
#include "quorvel/frame/BitmapResampler.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quorvel {
namespace {

TBitmap24 ResamplerPattern(int w, int h, bool bottomUp = false) {
    TBitmap24 bmp(w, h, bottomUp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) bmp.ScanLine(y)[x * 3 + c] = std::uint8_t((x * 37 + y * 91 + c * 53) & 0xff);
    return bmp;
}

void ResamplerFill(TBitmap24& bmp, std::uint8_t v) {
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width() * 3; ++x) bmp.ScanLine(y)[x] = v;
}

std::vector<std::pair<int, int>> ResamplerTaps(const TContributorLists& lists, int i) {
    std::vector<std::pair<int, int>> out;
    for (int k = 0; k < lists.counts[std::size_t(i)]; ++k) out.emplace_back(lists.List(i)[k].pixel, lists.List(i)[k].weight);
    return out;
}

TEST(BitmapResampler, FilterValues) {
    struct Case { float x, lanczos, triangle; } cases[] = {
        {0.0f, 1.0f, 1.0f},     {0.5f, 0.607927f, 0.5f},  {-0.5f, 0.607927f, 0.5f},
        {1.5f, -0.135095f, 0.0f}, {2.5f, 0.024317f, 0.0f}, {3.0f, 0.0f, 0.0f}, {-4.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(Lanczos3Filter(c.x), c.lanczos, 1e-5) << c.x;
        EXPECT_FLOAT_EQ(TriangleFilter(c.x), c.triangle) << c.x;
    }
}

TEST(BitmapResampler, SameSizeIsOneTapOfFullWeightAndCopies) {
    TContributorLists lists;
    BuildContributors(lists, 9, 9, 1.0f, Lanczos3Filter, 3.0f);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ResamplerTaps(lists, i), (std::vector<std::pair<int, int>>{{i, 1024}})) << i;

    const TBitmap24 src = ResamplerPattern(9, 6);
    TBitmap24 dst(9, 6);
    StretchBitmap(src, dst, false);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 27; ++x) ASSERT_EQ(dst.ScanLine(y)[x], src.ScanLine(y)[x]) << x << "," << y;
}

TEST(BitmapResampler, ShrinkThreeToTwoMirrorsTheEdgeTaps) {
    // f = 0.5: window half-width 6, weight scale 512; L(0.5) x 512 = 311,
    // L(1.5) x 512 = -69, L(2.5) x 512 = 12, integer distances give 0.
    TContributorLists lists;
    BuildContributors(lists, 3, 2, 0.5f, Lanczos3Filter, 3.0f);
    using Taps = std::vector<std::pair<int, int>>;
    // Output 0 sits on source 0: j = -5, -3, -1, 0, 1, 3, 5.
    EXPECT_EQ(ResamplerTaps(lists, 0), (Taps{{0, 12}, {2, -69}, {1, 311}, {0, 512}, {1, 311}, {2, -69}, {0, 12}}));
    // Output 1 sits on source 2: j = -3, -1, 1, 2, 3, 5, 7.
    EXPECT_EQ(ResamplerTaps(lists, 1), (Taps{{2, 12}, {1, -69}, {1, 311}, {2, 512}, {2, 311}, {0, -69}, {2, 12}}));

    TBitmap24 src(3, 3), dst(2, 3);
    ResamplerFill(src, 100);
    StretchBitmap(src, dst, false);
    // The weights sum to 1020 of 1024: 100 x 1020 >> 10 = 99.
    for (int y = 0; y < 3; ++y) EXPECT_EQ(dst.ScanLine(y)[0], 99);
}

TEST(BitmapResampler, TapsStayInsideSmallSourcesWhenShrinkingHard) {
    TContributorLists lists;
    BuildContributors(lists, 4, 2, 1.0f / 3.0f, Lanczos3Filter, 3.0f);
    for (int i = 0; i < 2; ++i)
        for (const auto& [pixel, weight] : ResamplerTaps(lists, i)) {
            EXPECT_GE(pixel, 0);
            EXPECT_LT(pixel, 4);
        }
}

TEST(BitmapResampler, TooSmallPicturesLeaveTheDestinationUntouched) {
    struct Case { int sw, sh, dw, dh; } cases[] = {{1, 5, 4, 4}, {5, 1, 4, 4}, {5, 5, 1, 4}, {5, 5, 4, 1}, {0, 0, 4, 4}};
    for (const auto& c : cases) {
        const TBitmap24 src = ResamplerPattern(c.sw, c.sh);
        TBitmap24 dst(c.dw, c.dh);
        ResamplerFill(dst, 0x77);
        StretchBitmap(src, dst, false);
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw * 3; ++x) ASSERT_EQ(dst.ScanLine(y)[x], 0x77);
    }
}

TEST(BitmapResampler, SumsAreClampedToTheByteRange) {
    // A hard edge enlarged with Lanczos overshoots on both sides: the
    // negative lobes must give 0 and the overshoot 255, never wrapped bytes.
    TBitmap24 src(8, 3), dst(22, 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 4; x < 8; ++x)
            for (int c = 0; c < 3; ++c) src.ScanLine(y)[x * 3 + c] = 255;
    StretchBitmap(src, dst, false);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 9; ++x) EXPECT_LT(dst.ScanLine(y)[x * 3], 60) << x;
        for (int x = 13; x < 22; ++x) EXPECT_GT(dst.ScanLine(y)[x * 3], 200) << x;
    }
    bool sawZero = false, saw255 = false;
    for (int x = 0; x < 22; ++x) {
        sawZero |= dst.ScanLine(2)[x * 3] == 0;
        saw255 |= dst.ScanLine(2)[x * 3] == 255;
    }
    EXPECT_TRUE(sawZero);
    EXPECT_TRUE(saw255);
}

TEST(BitmapResampler, TwoRowDestinationsAndBottomUpPicturesAreResampled) {
    // Same size: the copy shows that the vertical pass ran on 2 rows too.
    const TBitmap24 src = ResamplerPattern(6, 2);
    TBitmap24 dst(6, 2);
    ResamplerFill(dst, 7);
    StretchBitmap(src, dst, false);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 18; ++x) EXPECT_EQ(dst.ScanLine(y)[x], src.ScanLine(y)[x]);

    const TBitmap24 top = ResamplerPattern(13, 9, false), bottom = ResamplerPattern(13, 9, true);
    TBitmap24 a(20, 14), b(20, 14, true);
    StretchBitmap(top, a, false);
    StretchBitmap(bottom, b, false);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(a.ScanLine(y)[x], b.ScanLine(y)[x]);
}

}  // namespace
}  // namespace quorvel
