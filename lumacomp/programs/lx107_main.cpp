// Compiler build for the LX107 loggers.
#include <iostream>

#include "lumacomp/lumacomp.h"

int main(int argc, char** argv) {
    lumacomp::DiskFileSystem fs;
    return lumacomp::runDriver({argv, argv + argc}, lumacomp::lx107Build(), fs, std::cout);
}
