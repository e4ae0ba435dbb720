// mirex-server: the stand-in communications server as a program.
#include "qel/platform/mirex_standin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int usage(const char* msg)
{
    std::cerr << "mirex-server: " << msg << "\n"
              << "usage: mirex-server [--port N] [--bind ADDRESS] [--workdir DIR] [--world FILE]\n"
              << "                    [--version TEXT] [--security on|off] [--manual-clock] [--reset-state]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    qel::mirex::StandInOptions options;
    options.live_clock = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--port") {
            if (!value(v))
                return usage("--port needs a number");
            char* end = nullptr;
            long p = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || p < 0 || p > 65535)
                return usage("--port needs a number from 0 to 65535");
            options.port = int(p);
        } else if (arg == "--bind") {
            if (!value(options.bind_address))
                return usage("--bind needs an address");
        } else if (arg == "--workdir") {
            if (!value(options.work_dir))
                return usage("--workdir needs a folder");
        } else if (arg == "--world") {
            if (!value(options.world_file))
                return usage("--world needs a file");
        } else if (arg == "--version") {
            if (!value(v))
                return usage("--version needs a text");
            options.version = v;
        } else if (arg == "--security") {
            if (!value(v) || (v != "on" && v != "off"))
                return usage("--security needs on or off");
            options.security = v == "on";
        } else if (arg == "--reset-state") {
            options.reset_state = true;  // the state file is moved aside, never removed
        } else if (arg == "--manual-clock") {
            options.live_clock = false;  // the world stands still (tests)
        } else if (arg == "--help" || arg == "-h") {
            usage("the stand-in communications server");
            return 0;
        } else {
            return usage(("unknown argument " + arg).c_str());
        }
    }

    return qel::mirex::serve_until_signalled(options, "mirex-server");
}
