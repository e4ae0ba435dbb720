// The separable resampler: contributor lists per axis, a horizontal pass
// into a work picture, a vertical pass into the destination.
#include "quorvel/frame/BitmapResampler.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace resampler_detail {

constexpr float kResamplePi = 3.14159265358979323846f;
constexpr std::int32_t kResampleOne = 1024;  // 1.0 with 10 fractional bits
constexpr std::int32_t kResampleMaxSum = 255 * kResampleOne;

float SincF(float t) { return std::sin(t) / t; }

std::uint8_t ClampSum(std::int32_t sum) {
    if (sum > kResampleMaxSum) return 255;
    if (sum < 0) return 0;
    return std::uint8_t(sum >> 10);
}

// Reflects an index at the picture's edges until it lies inside. A single
// reflection is not enough when the window is wider than the source.
std::int32_t MirrorIndex(std::int64_t j, int n) {
    if (n <= 1) return 0;
    const std::int64_t period = 2 * std::int64_t(n) - 1;  // reflection without repeating the edge pixel twice
    for (;;) {
        if (j < 0) j = -j;
        else if (j >= n) j = 2 * std::int64_t(n) - 1 - j;
        else return std::int32_t(j);
        if (j < -period || j > 2 * period) j %= period;  // far out: come closer first
    }
}

int ContributorCapacity(float support, float s) {
    return int(std::trunc(2.0f * support / s)) + 3;
}

}  // namespace resampler_detail

void TBitmap24::SetSize(int width, int height) {
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
    FRowBytes = (std::size_t(FWidth) * 3 + 3) & ~std::size_t(3);
    FBits.assign(FRowBytes * std::size_t(FHeight), 0);
}

std::uint8_t* TBitmap24::ScanLine(int y) {
    const std::size_t row = FBottomUp ? std::size_t(FHeight - 1 - y) : std::size_t(y);
    return FBits.data() + row * FRowBytes;
}

const std::uint8_t* TBitmap24::ScanLine(int y) const {
    return const_cast<TBitmap24*>(this)->ScanLine(y);
}

float Lanczos3Filter(float x) {
    if (x == 0.0f) return 1.0f;
    const float ax = std::fabs(x);
    if (ax >= 3.0f) return 0.0f;
    const float t = resampler_detail::kResamplePi * ax;
    const float a = resampler_detail::SincF(t);
    const float b = resampler_detail::SincF(t / 3.0f);
    return a * b;
}

float TriangleFilter(float x) {
    const float ax = std::fabs(x);
    return ax < 1.0f ? 1.0f - ax : 0.0f;
}

void BuildContributors(TContributorLists& lists, int n, int m, float f, TResampleFilter filter, float support) {
    if (lists.capacity == 0 || int(lists.counts.size()) < m) {
        lists.capacity = resampler_detail::ContributorCapacity(support, std::min(f, 1.0f));
        lists.counts.assign(std::size_t(std::max(m, 0)), 0);
        lists.taps.assign(lists.counts.size() * std::size_t(lists.capacity), TContributor{0, 0});
    }
    const float invF = 1.0f / f;
    const float width = support * invF;
    const float weightScale = f < 1.0f ? float(resampler_detail::kResampleOne) * f
                                       : float(resampler_detail::kResampleOne);
    for (int i = 0; i < m; ++i) {
        int& count = lists.counts[std::size_t(i)];
        count = 0;
        TContributor* out = lists.taps.data() + std::size_t(i) * std::size_t(lists.capacity);
        const float center = float(i) * invF;
        const auto left = std::int64_t(std::floor(center - width));
        const auto right = std::int64_t(std::ceil(center + width));
        for (std::int64_t j = left; j <= right; ++j) {
            float distance = center - float(j);
            if (f < 1.0f) distance *= f;
            const auto weight = std::int32_t(std::nearbyint(filter(distance) * weightScale));
            if (weight == 0) continue;
            if (count >= lists.capacity) break;  // float rounding at the window's edge: keep the bound
            out[count++] = TContributor{resampler_detail::MirrorIndex(j, n), weight};
        }
    }
}

void ResampleBitmap(const TBitmap24& source, TBitmap24& destination, TResampleFilter filter, float support) {
    const int sw = source.Width(), sh = source.Height();
    const int dw = destination.Width(), dh = destination.Height();
    if (!filter || sw <= 1 || sh <= 1 || dw <= 1 || dh <= 1) return;

    TBitmap24 work(dw, sh);
    const float sx = float(dw - 1) / float(sw - 1);
    const float sy = float(dh - 1) / float(sh - 1);
    TContributorLists lists;
    lists.capacity = resampler_detail::ContributorCapacity(support, std::min(sx, sy));
    lists.counts.assign(std::size_t(std::max(dw, dh)), 0);
    lists.taps.assign(lists.counts.size() * std::size_t(lists.capacity), TContributor{0, 0});

    BuildContributors(lists, sw, dw, sx, filter, support);
    for (int y = 0; y < sh; ++y) {
        const std::uint8_t* in = source.ScanLine(y);
        std::uint8_t* out = work.ScanLine(y);
        for (int i = 0; i < dw; ++i) {
            std::int32_t b = 0, g = 0, r = 0;
            const TContributor* taps = lists.List(i);
            for (int k = 0, c = lists.counts[std::size_t(i)]; k < c; ++k) {
                const std::uint8_t* p = in + std::size_t(taps[k].pixel) * 3;
                b += taps[k].weight * p[0];
                g += taps[k].weight * p[1];
                r += taps[k].weight * p[2];
            }
            out[i * 3 + 0] = resampler_detail::ClampSum(b);
            out[i * 3 + 1] = resampler_detail::ClampSum(g);
            out[i * 3 + 2] = resampler_detail::ClampSum(r);
        }
    }

    // Every destination of two rows or more is resampled: a 2-row
    // destination left as it was would show stale pixels.
    BuildContributors(lists, sh, dh, sy, filter, support);
    const std::ptrdiff_t stride = work.Stride();
    const std::uint8_t* row0 = work.ScanLine(0);
    for (int i = 0; i < dh; ++i) {
        std::uint8_t* out = destination.ScanLine(i);
        const TContributor* taps = lists.List(i);
        const int c = lists.counts[std::size_t(i)];
        for (int k = 0; k < dw; ++k) {
            std::int32_t b = 0, g = 0, r = 0;
            for (int t = 0; t < c; ++t) {
                const std::uint8_t* p = row0 + stride * taps[t].pixel + std::ptrdiff_t(k) * 3;
                b += taps[t].weight * p[0];
                g += taps[t].weight * p[1];
                r += taps[t].weight * p[2];
            }
            out[k * 3 + 0] = resampler_detail::ClampSum(b);
            out[k * 3 + 1] = resampler_detail::ClampSum(g);
            out[k * 3 + 2] = resampler_detail::ClampSum(r);
        }
    }
}

void StretchBitmap(const TBitmap24& source, TBitmap24& destination, bool useTriangle) {
    if (useTriangle) ResampleBitmap(source, destination, TriangleFilter, 1.0f);
    else ResampleBitmap(source, destination, Lanczos3Filter, 3.0f);
}

}  // namespace quorvel
