// The anchor of BM_StartProcess (world_bench.cpp): a program that only
// reads the files it is given and parses each as one JSON tree, as a
// plain parser would, then says "parsed" on a line of its own and ends.
//
//   mirex_parse_files world.json work/mirex-state.json
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<nlohmann::json> trees;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        in.seekg(0, std::ios::end);
        const auto size = in.tellg();
        in.seekg(0);
        std::string text(size > 0 ? std::size_t(size) : 0, '\0');
        if (!in || !in.read(text.data(), std::streamsize(text.size()))) {
            std::cerr << "mirex_parse_files: cannot read " << argv[i] << "\n";
            return 1;
        }
        trees.push_back(nlohmann::json::parse(text));
    }
    std::cout << "parsed " << trees.size() << std::endl;
    return 0;
}
