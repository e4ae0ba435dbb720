// A process for the guard tests: starts the guard of the name given, writes
// "first" or "later", then (first only) "signal" for each later start,
// until its standard input closes.
#include "qel/platform/instance.h"

#include <cstdio>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string error;
    auto guard = qel::platform::SingleInstanceGuard::start(argv[1], [] {
        std::fputs("signal\n", stdout);
        std::fflush(stdout);
    }, &error);
    if (!guard) {
        std::fprintf(stdout, "error %s\n", error.c_str());
        return 1;
    }
    std::fputs(guard->is_first() ? "first\n" : "later\n", stdout);
    std::fflush(stdout);
    if (!guard->is_first()) return 0;
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}
