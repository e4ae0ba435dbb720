// A separable resampler for 24-bit pictures: Lanczos (three lobes) or
// triangle filter, integer weights with 10 fractional bits. The about window
// scales its background picture with it whenever the window is resized.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvel {

// A 24-bit picture: rows of blue, green, red bytes, 3 bytes per pixel,
// rows padded to 4 bytes. Bottom-up pictures keep row 0 last in memory, so
// the step from one scan line to the next is negative.
class TBitmap24 {
public:
    TBitmap24() = default;
    TBitmap24(int width, int height, bool bottomUp = false) : FBottomUp(bottomUp) { SetSize(width, height); }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool BottomUp() const { return FBottomUp; }
    // Resizes the picture (negative sizes count as 0); the bytes are zeroed.
    void SetSize(int width, int height);
    // Bytes from one scan line to the next (negative when bottom-up).
    std::ptrdiff_t Stride() const { return FBottomUp ? -std::ptrdiff_t(FRowBytes) : std::ptrdiff_t(FRowBytes); }
    std::uint8_t* ScanLine(int y);
    const std::uint8_t* ScanLine(int y) const;

private:
    int FWidth = 0, FHeight = 0;
    std::size_t FRowBytes = 0;
    bool FBottomUp = false;
    std::vector<std::uint8_t> FBits;
};

using TResampleFilter = float (*)(float);

// 1 at 0, 0 from |x| >= 3, else sinc(pi |x|) x sinc(pi |x| / 3), single precision.
float Lanczos3Filter(float x);
// 1 - |x| below 1, else 0.
float TriangleFilter(float x);

struct TContributor {
    std::int32_t pixel;
    std::int32_t weight;
};

// The taps of every output pixel along one axis: source size n, destination
// size m, scale f = (m - 1) / (n - 1). Taps left of or right of the source
// are mirrored back into it.
struct TContributorLists {
    int capacity = 0;
    std::vector<int> counts;
    std::vector<TContributor> taps;  // counts.size() x capacity
    const TContributor* List(int i) const { return taps.data() + std::size_t(i) * std::size_t(capacity); }
};
void BuildContributors(TContributorLists& lists, int n, int m, float f, TResampleFilter filter, float support);

// Fills destination, keeping its size, with source resampled to that size.
// Nothing happens when a side of either picture is 1 or less.
void ResampleBitmap(const TBitmap24& source, TBitmap24& destination, TResampleFilter filter, float support);
// Triangle filter (support 1) when useTriangle, else Lanczos-3 (support 3).
void StretchBitmap(const TBitmap24& source, TBitmap24& destination, bool useTriangle);

}  // namespace quorvel
