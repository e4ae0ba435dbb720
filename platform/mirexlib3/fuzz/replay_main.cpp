// Replays inputs through the stand-in server:
//   mirex-replay FILE...
// Prints how many frames the server sent back; a crash or sanitizer report
// is the finding.
#include "mirex_fuzz.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << argv[i] << "\n";
            return 2;
        }
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t answers = qel::mirex::fuzz_stream(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
        std::cout << argv[i] << ": " << answers << " frames answered\n";
    }
    return 0;
}
