// A process for the guard tests: starts the guard of the name given, writes
// "first" or "later", then (first only) "signal" for each later start,
// until its standard input closes.
#include "qel/platform/instance.h"

#include <cstdio>
#include <mutex>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string error;
    // A later start may signal before this one has said what it is: the
    // signal's line waits for the first line.
    std::mutex first_line;
    std::unique_lock<std::mutex> before_first_line(first_line);
    auto guard = qel::platform::SingleInstanceGuard::start(argv[1], [&first_line] {
        std::lock_guard<std::mutex> after_first_line(first_line);
        std::fputs("signal\n", stdout);
        std::fflush(stdout);
    }, &error);
    if (!guard) {
        std::fprintf(stdout, "error %s\n", error.c_str());
        return 1;
    }
    std::fputs(guard->is_first() ? "first\n" : "later\n", stdout);
    std::fflush(stdout);
    before_first_line.unlock();
    if (!guard->is_first()) return 0;
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}
