// qel-trace CHANNEL: prints the lines written to a debug-trace channel until
// interrupted.
#include "qel/platform/trace.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void on_signal(int) { g_stop = 1; }

// Lines are shown as text; control characters other than tab are escaped so
// that a line cannot drive the terminal.
void print(const std::string& line) {
    std::string shown;
    for (unsigned char c : line) {
        if (c < 0x20 && c != '\t') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            shown += esc;
        } else if (c == 0x7F) {
            shown += "\\x7F";
        } else {
            shown += static_cast<char>(c);
        }
    }
    std::fprintf(stdout, "%s\n", shown.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0' || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: qel-trace CHANNEL\n"
                             "Prints the lines written to the debug-trace channel CHANNEL\n"
                             "(e.g. trace or msgtrace) until interrupted.\n");
        return 2;
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    auto reader = qel::platform::TraceReader::open(argv[1], &error);
    if (!reader) {
        std::fprintf(stderr, "qel-trace: %s\n", error.c_str());
        return 1;
    }
    std::string line;
    for (;;) {
        // After a stop request, print what is already queued, then leave.
        const bool stopping = g_stop != 0;
        if (reader->receive(line, stopping ? 0 : 250)) {
            print(line);
            continue;
        }
        if (stopping) break;
    }
    return 0;
}
