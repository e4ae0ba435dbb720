// Replays inputs through the compiler in both model builds:
//   lumacomp-replay FILE...
// Prints each file's error counts; a crash or sanitizer report is the finding.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "lumacomp/lumacomp.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << argv[i] << "\n";
            return 2;
        }
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int a = lumacomp::compileSource(data, lumacomp::lx107Build());
        int b = lumacomp::compileSource(data, lumacomp::lx105cBuild());
        std::cout << argv[i] << ": " << a << " / " << b << " errors\n";
    }
    return 0;
}
