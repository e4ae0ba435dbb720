// What the communication-failure tests share: a world with the path
// Com1 -> Radio -> Log whose logger has one warning and one failure, and a
// dummy Quindle that writes its argument count and arguments to a file.
#pragma once

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace commfailedtest {

inline const char* const kWorld = R"({
  "devices": [
    {"type": 11, "id": 1, "name": "Com1"},
    {"type": 13, "id": 2, "name": "Radio", "parent": "Com1"},
    {"type": 18, "id": 3, "name": "Log", "parent": "Radio"}
  ],
  "serverLogs": {"linkMessages": {"Log": [
      {"time": 1078470489123456789, "kind": 1, "message": "Slow answer from the radio", "text": "x"},
      {"time": 1078470490000000000, "kind": 2, "message": "No answer from the logger", "text": "y"}
  ]}}
})";

// Writes folder/Quindle; returns the file its arguments go to.
inline std::filesystem::path DummyQuindle(const std::filesystem::path& folder) {
    const auto out = folder / "args.txt";
    std::ofstream(folder / "Quindle") << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << out.string() << "\"\n";
    ::chmod((folder / "Quindle").c_str(), 0700);
    return out;
}

}  // namespace commfailedtest
