// Test support: points XDG_RUNTIME_DIR at a fresh private folder for the
// life of the object and restores it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace qel::platform::testing {

class PrivateRuntimeDir {
public:
    PrivateRuntimeDir() {
        if (const char* x = std::getenv("XDG_RUNTIME_DIR")) saved_ = x;
        char tmpl[] = "/tmp/qel-runtime-test-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    ~PrivateRuntimeDir() {
        if (saved_.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
    PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::string saved_;
};

}  // namespace qel::platform::testing
