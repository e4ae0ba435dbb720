// libFuzzer target: any bytes are compiled as a source program in both builds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lumacomp/lumacomp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    lumacomp::compileSource(source, lumacomp::lx107Build());
    lumacomp::compileSource(source, lumacomp::lx105cBuild());
    return 0;
}
