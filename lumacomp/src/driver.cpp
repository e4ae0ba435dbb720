// The command-line program: options, results file, listing and table-definition file.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "compiler.h"
#include "qel/platform/files.h"
#include "text_util.h"

namespace lumacomp {

namespace {
class DiskFile : public OutputFile {
public:
    explicit DiskFile(std::unique_ptr<qel::platform::AtomicFile> f) : f_(std::move(f)) {}
    void write(std::string_view bytes) override { f_->write(bytes); }
    bool finish() override { return f_->commit(); }

private:
    std::unique_ptr<qel::platform::AtomicFile> f_;
};

struct Options {
    bool version = false, versionOnly = false, noImage = false;
    bool listing = false, tdf = false;
    std::string listingName, tdfName;
    std::vector<std::string> positional;
};

// A side file named on the command line goes beside the source file.
std::string besideSource(const std::string& source, const std::string& name) {
    if (name.find(':') != std::string::npos) return name;
    std::size_t cut = source.find_last_of('\\');
    if (cut == std::string::npos) cut = source.find_last_of('/');
    if (cut == std::string::npos) cut = source.find_last_of(':');
    if (cut == std::string::npos) return name;
    return source.substr(0, cut + 1) + name;
}

void writeBoth(OutputFile& results, std::ostream& console, const std::string& text) {
    results.write(text);
    console << text;
}

std::string listingText(const std::vector<Table>& tables) {
    std::string out;
    for (std::size_t i = 1; i < tables.size(); ++i) {
        const Table& t = tables[i];
        if (t.name.empty()) continue;
        out += std::string(52, '-') + "\r\n";
        out += format("Table: %s\r\n", t.name.c_str());
        if (t.interval != 0 && (t.flags & kFlagInterval))
            out += format("Interval: %d Seconds\r\n", std::abs(int(t.interval)));
        else
            out += "Interval: Event\r\n";
        out += "Fields:\r\n";
        for (const FieldRec& f : t.fields) {
            for (uint32_t k = f.firstIndex; k < f.firstIndex + f.count; ++k) {
                out += f.dim <= 1 ? format(" %s", f.name.c_str())
                                  : format(" %s(%u)", f.name.c_str(), unsigned(k));
                if (!f.units.empty()) out += format("\tUnits: %s", f.units.c_str());
                out += "\r\n";
            }
        }
        out += "\r\n";
    }
    return out;
}

// The files a compile writes beside the results file, in the order written.
struct NamedOutput {
    bool wanted;
    const char* kind;
    std::string path;
};
std::array<NamedOutput, 3> namedOutputs(const Options& o) {
    const std::string source = o.positional.empty() ? std::string() : o.positional[0];
    return {{
        {!o.noImage, "binary image file", imagePathFor(source)},
        {o.listing, "list file", besideSource(source, o.listingName)},
        {o.tdf, "table definition file", besideSource(source, o.tdfName)},
    }};
}

// Checks the output names, compiles and writes the outputs; the results
// file is finished by the caller.
int compileAndReport(const Options& o, const std::vector<std::string>& args, const ModelBuild& build,
                     FileSystem& fs, std::ostream& console, OutputFile& results) {
    std::string source = o.positional.empty() ? std::string() : o.positional[0];
    if (o.version) {
        std::string line = format("\r\n%s VERSION:%s  DATE:%s\r\n", args.empty() ? "" : args[0].c_str(),
                                  build.model.c_str(), build.date.c_str());
        results.write("[Version]");
        writeBoth(results, console, line);
        if (o.versionOnly) return 0;
    }
    const auto outputs = namedOutputs(o);
    // No output may replace the source, nor two outputs one file: the later
    // would replace the earlier while the compile reports success.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedOutput& out = outputs[i];
        if (!out.wanted) continue;
        const char* other = !source.empty() && fs.sameFile(out.path, source) ? "source file" : nullptr;
        for (std::size_t k = 0; k < i && !other; ++k)
            if (outputs[k].wanted && fs.sameFile(out.path, outputs[k].path)) other = outputs[k].kind;
        if (other) {
            writeBoth(results, console,
                      format("The %s %s is the %s; nothing was written.\r\n", out.kind, out.path.c_str(), other));
            return 1;
        }
    }

    Compiler compiler(build, fs);
    compiler.compile(source, o.noImage);
    if (compiler.errorCount() > 0) {
        writeBoth(results, console, format("%s -- Compile Failed!\r\n\n", source.c_str()));
        writeBoth(results, console, compiler.errorText());
        return 1;
    }
    // A side file that cannot be written is told on the console only; the
    // compile itself succeeded. The two texts are the ones users and their
    // scripts know, each naming the other kind of file.
    if (o.listing) {
        std::unique_ptr<OutputFile> f = fs.create(outputs[1].path);
        if (f) f->write(listingText(compiler.tables()));
        if (!f || !f->finish()) console << format("Unable to create listtdf file: %s\r\n", o.listingName.c_str());
    }
    if (o.tdf) {
        std::unique_ptr<OutputFile> f = fs.create(outputs[2].path);
        if (f) {
            const std::vector<uint8_t>& block = compiler.tableDefinitions();
            f->write(std::string(1, '\x01'));
            f->write(std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
        }
        if (!f || !f->finish()) console << format("Unable to create list file: %s\r\n", o.tdfName.c_str());
    }
    writeBoth(results, console, format("%s -- Compiled OK.\r\n", source.c_str()));
    if (compiler.warningCount() > 0) writeBoth(results, console, compiler.warningText());
    return 0;
}
}  // namespace

std::optional<std::string> DiskFileSystem::read(const std::string& path) {
    // A folder opens as a stream but is no program.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return std::nullopt;
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::string data;
    char buf[1024];
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        data.append(buf, std::size_t(f.gcount()));
        if (data.size() > maxSourceBytes) return std::nullopt;
    }
    return data;
}

std::unique_ptr<OutputFile> DiskFileSystem::create(const std::string& path) {
    // A folder cannot be replaced by the file: refuse it before anything is
    // written rather than when the finished file is put in its place.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return nullptr;
    auto f = std::make_unique<qel::platform::AtomicFile>();
    if (!f->open(path)) return nullptr;
    return std::make_unique<DiskFile>(std::move(f));
}

bool DiskFileSystem::sameFile(const std::string& a, const std::string& b) {
    if (qel::platform::same_file(a, b)) return true;
    // A file not written yet: both names lead to the same place once ".",
    // ".." and the links of their folders are resolved.
    std::error_code ea, eb;
    const std::filesystem::path pa = std::filesystem::weakly_canonical(a, ea);
    const std::filesystem::path pb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && pa == pb;
}

int runDriver(const std::vector<std::string>& args, const ModelBuild& build, FileSystem& fs,
              std::ostream& console) {
    Options o;
    std::size_t a = 1;
    for (; a < args.size() && !args[a].empty() && args[a][0] == '-'; ++a) {
        const std::string& arg = args[a];
        for (std::size_t k = 1; k < arg.size(); ++k) {
            char c = arg[k];
            if (c == 'l' || c == 'z') {
                std::string name = arg.substr(k + 1);
                if (name.empty()) {
                    if (a + 1 < args.size()) {
                        name = args[++a];
                    } else {
                        console << "Option -" << c << " needs a file name.\n";
                        break;
                    }
                }
                (c == 'l' ? o.listing : o.tdf) = true;
                (c == 'l' ? o.listingName : o.tdfName) = name;
                break;
            }
            switch (c) {
            case 'd': o.version = o.versionOnly = true; break;
            case 'v': o.version = true; break;
            case 'm': break;
            case 'n': o.noImage = true; break;
            default: console << "illegal option!\n"; break;
            }
        }
    }
    for (; a < args.size(); ++a) o.positional.push_back(args[a]);
    if (o.positional.size() > 2) return 1;
    std::string source = o.positional.empty() ? std::string() : o.positional[0];
    std::string resultsPath = o.positional.size() > 1 ? o.positional[1] : "lumacmple.xxx";

    // No output may replace the source (it would be lost before or while it
    // is read), nor another output (the results would replace it, or it them).
    const char* other = !source.empty() && fs.sameFile(resultsPath, source) ? "source file" : nullptr;
    for (const NamedOutput& out : namedOutputs(o))
        if (!other && out.wanted && !source.empty() && fs.sameFile(resultsPath, out.path)) other = out.kind;
    if (other) {
        console << format("The results file %s is the %s; nothing was written.\n", resultsPath.c_str(), other)
                << std::flush;
        return 1;
    }
    std::unique_ptr<OutputFile> results = fs.create(resultsPath);
    if (!results) {
        console << format("Unable to open file %s.", resultsPath.c_str()) << std::flush;
        return 1;
    }
    int exitCode = compileAndReport(o, args, build, fs, console, *results);
    if (!results->finish()) {
        console << format("Unable to write file %s.", resultsPath.c_str()) << std::flush;
        exitCode = 1;
    }
    return exitCode;
}

}  // namespace lumacomp
