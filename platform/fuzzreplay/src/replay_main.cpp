// The main of every fuzz replay program; the program gives its entry points
// (replay_entries).
#include "qel/platform/fuzz_replay.h"

#include <iostream>

int main(int argc, char** argv) {
    namespace replay = qel::platform::fuzz_replay;
    return replay::replay(argc, argv, replay::replay_entries(), std::cout, std::cerr);
}
