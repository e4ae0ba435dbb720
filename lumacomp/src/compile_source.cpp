// Compiling a program held in memory, for fuzzing and benchmarks.
#include <map>

#include "compiler.h"

namespace lumacomp {

namespace {
class SourceOnly : public FileSystem {
public:
    explicit SourceOnly(std::string_view source) : source_(source) {}
    std::optional<std::string> read(const std::string& path) override {
        if (path != kPath) return std::nullopt;
        return std::string(source_);
    }
    std::unique_ptr<OutputFile> create(const std::string&) override { return nullptr; }
    static constexpr const char* kPath = "memory.qpb";

private:
    std::string_view source_;
};
}  // namespace

int compileSource(std::string_view source, const ModelBuild& build) {
    SourceOnly fs(source);
    Compiler c(build, fs);
    c.compile(SourceOnly::kPath, true);
    return c.errorCount();
}

}  // namespace lumacomp
