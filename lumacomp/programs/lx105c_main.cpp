// Compiler build for the LX105c loggers.
#include <iostream>

#include "lumacomp/lumacomp.h"

int main(int argc, char** argv) {
    lumacomp::DiskFileSystem fs;
    return lumacomp::runDriver({argv, argv + argc}, lumacomp::lx105cBuild(), fs, std::cout);
}
