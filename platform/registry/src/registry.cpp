#include "qel/platform/registry.h"

#include "qel/platform/codepage.h"
#include "qel/platform/os.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <variant>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// File format (UTF-8 text, one record a line, fields separated by a space,
// each field percent-escaped so that it holds no space, control character or
// '%'; a lone "%" is the empty field):
//   qel-registry 1
//   key <path with backslashes>
//   str <value name> <text>
//   dword <value name> <decimal>
// Value lines belong to the key line above them.

namespace qel::platform {

namespace {

constexpr std::size_t kMaxFileSize = 64u << 20;
constexpr const char* kHeader = "qel-registry 1";

using Value = std::variant<std::string, std::uint32_t>;

std::string fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

struct Node {
    std::map<std::string, std::pair<std::string, Value>> values;        // folded name
    std::map<std::string, std::pair<std::string, std::unique_ptr<Node>>> children;

    Node* child(std::string_view name) const {
        auto it = children.find(fold(name));
        return it == children.end() ? nullptr : it->second.second.get();
    }
    Node* make_child(std::string_view name) {
        auto& slot = children[fold(name)];
        if (!slot.second) slot = {std::string(name), std::make_unique<Node>()};
        return slot.second.get();
    }
};

// Splits a key path on backslashes; empty parts (leading, trailing or doubled
// separators) are dropped.
std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

Node* find(const Node& root, std::string_view path) {
    const Node* node = &root;
    for (auto part : split_path(path)) {
        node = node->child(part);
        if (!node) return nullptr;
    }
    return const_cast<Node*>(node);
}

bool kept_in_file(unsigned char c) { return c > 0x20 && c != '%' && c != 0x7F; }

std::string escape(std::string_view s) {
    if (s.empty()) return "%";
    return qel::platform::codepage::percent_encode(s, kept_in_file);
}

std::optional<std::string> unescape(std::string_view s) {
    if (s == "%") return std::string();
    return qel::platform::codepage::percent_decode(s);
}

void serialize(const Node& node, const std::string& path, std::string& out) {
    if (!path.empty()) {
        out += "key " + escape(path) + "\n";
        for (const auto& [folded, entry] : node.values) {
            const auto& [name, value] = entry;
            if (const auto* s = std::get_if<std::string>(&value))
                out += "str " + escape(name) + " " + escape(*s) + "\n";
            else
                out += "dword " + escape(name) + " " + std::to_string(std::get<std::uint32_t>(value)) + "\n";
        }
    }
    for (const auto& [folded, entry] : node.children)
        serialize(*entry.second, path.empty() ? entry.first : path + "\\" + entry.first, out);
}

std::unique_ptr<Node> parse(const std::string& text) {
    auto root = std::make_unique<Node>();
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return nullptr;
    Node* current = nullptr;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string_view> fields;
        std::string_view rest(line);
        while (!rest.empty()) {
            const auto sp = rest.find(' ');
            fields.push_back(rest.substr(0, sp));
            rest = sp == std::string_view::npos ? std::string_view() : rest.substr(sp + 1);
        }
        if (fields[0] == "key" && fields.size() == 2) {
            auto path = unescape(fields[1]);
            if (!path || split_path(*path).empty()) return nullptr;
            current = root.get();
            for (auto part : split_path(*path)) current = current->make_child(part);
        } else if (fields[0] == "str" && fields.size() == 3 && current) {
            auto name = unescape(fields[1]);
            auto value = unescape(fields[2]);
            if (!name || !value) return nullptr;
            current->values[fold(*name)] = {*name, Value(*value)};
        } else if (fields[0] == "dword" && fields.size() == 3 && current) {
            auto name = unescape(fields[1]);
            const std::string digits(fields[2]);
            if (!name || digits.empty() || digits.size() > 10 ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                return nullptr;
            const unsigned long long v = std::strtoull(digits.c_str(), nullptr, 10);
            if (v > 0xFFFFFFFFull) return nullptr;
            current->values[fold(*name)] = {*name, Value(static_cast<std::uint32_t>(v))};
        } else {
            return nullptr;
        }
    }
    return root;
}

std::string dir_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool make_dirs(const std::string& dir, mode_t mode) {
    if (dir.empty() || dir == "/" || dir == ".") return true;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!make_dirs(dir_of(dir), mode)) return false;
    return ::mkdir(dir.c_str(), mode) == 0 || errno == EEXIST;
}

std::string default_user_file() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || home[0] != '/') return {};
        base = std::string(home) + "/.config";
    }
    return base + "/qel/registry";
}

std::string default_machine_file() {
    const char* dir = std::getenv("QEL_CONFIG_DIR");
    if (dir && dir[0]) return std::string(dir) + "/registry";
    const std::string exe = qel::platform::program_path();
    if (exe.empty()) return {};
    return dir_of(dir_of(exe)) + "/etc/registry";
}

enum class LoadResult { Ok, Missing, Corrupt, Unreadable };

struct FileSig {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    long long mtime_ns = -1;
    bool operator==(const FileSig&) const = default;
};

class Store {
public:
    Store(bool per_user) : per_user_(per_user) {}

    void set_file(std::string file) {
        std::lock_guard lock(mutex_);
        override_ = std::move(file);
        tree_.reset();
        sig_ = {};
    }

    template <typename F>
    auto read(F&& f) {
        std::lock_guard lock(mutex_);
        refresh();
        return f(static_cast<const Node&>(*tree_));
    }

    // Applies f to the file's current contents and saves them when f
    // reports a change. Holds a lock on the folder against other processes.
    template <typename F>
    bool write(F&& f) {
        std::lock_guard lock(mutex_);
        const std::string file = path();
        if (file.empty()) return false;
        const std::string dir = dir_of(file);
        if (!make_dirs(dir, per_user_ ? 0700 : 0755)) return false;
        const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_fd < 0) return false;
        ::flock(dir_fd, LOCK_EX);
        bool ok = false;
        auto tree = std::make_unique<Node>();
        const LoadResult loaded = load(file, tree);
        if (loaded != LoadResult::Unreadable) {
            bool changed = false;
            ok = f(*tree, changed);
            if (ok && changed) {
                if (loaded == LoadResult::Corrupt) {
                    // Keep what could not be read rather than drop it.
                    ::rename(file.c_str(), (file + ".bad").c_str());
                }
                ok = save(file, *tree);
            }
            if (ok) {
                tree_ = std::move(tree);
                sig_ = signature(file);
            } else {
                tree_.reset();
            }
        }
        ::flock(dir_fd, LOCK_UN);
        ::close(dir_fd);
        return ok;
    }

private:
    std::string path() const {
        if (!override_.empty()) return override_;
        return per_user_ ? default_user_file() : default_machine_file();
    }

    static FileSig signature(const std::string& file) {
        struct stat st {};
        if (file.empty() || ::stat(file.c_str(), &st) != 0) return {};
        return {st.st_dev, st.st_ino, st.st_size,
                static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
    }

    void refresh() {
        const std::string file = path();
        const FileSig sig = signature(file);
        if (tree_ && sig == sig_) return;
        auto tree = std::make_unique<Node>();
        load(file, tree);
        tree_ = std::move(tree);
        sig_ = sig;
    }

    static LoadResult load(const std::string& file, std::unique_ptr<Node>& tree) {
        tree = std::make_unique<Node>();
        if (file.empty()) return LoadResult::Missing;
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
        std::string text;
        char buf[65536];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) {
            text.append(buf, static_cast<std::size_t>(n));
            if (text.size() > kMaxFileSize) break;
        }
        ::close(fd);
        if (n < 0) return LoadResult::Unreadable;
        if (text.size() > kMaxFileSize) return LoadResult::Corrupt;
        auto parsed = parse(text);
        if (!parsed) return LoadResult::Corrupt;
        tree = std::move(parsed);
        return LoadResult::Ok;
    }

    bool save(const std::string& file, const Node& tree) const {
        std::string text = std::string(kHeader) + "\n";
        serialize(tree, "", text);
        std::string tmp = file + ".XXXXXX";
        const int fd = ::mkstemp(tmp.data());
        if (fd < 0) return false;
        bool ok = ::fchmod(fd, per_user_ ? 0600 : 0644) == 0;
        for (std::size_t done = 0; ok && done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += static_cast<std::size_t>(n);
        }
        ok = ok && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        ok = ok && ::rename(tmp.c_str(), file.c_str()) == 0;
        if (!ok) ::unlink(tmp.c_str());
        return ok;
    }

    const bool per_user_;
    std::mutex mutex_;
    std::string override_;
    std::unique_ptr<Node> tree_;
    FileSig sig_;
};

Store& store(RegistryRoot root) {
    static Store machine(false);
    static Store user(true);
    return root == RegistryRoot::LocalMachine ? machine : user;
}

std::optional<Value> read_value(RegistryRoot root, std::string_view key_path,
                                std::string_view value_name) {
    return store(root).read([&](const Node& tree) -> std::optional<Value> {
        const Node* node = find(tree, key_path);
        if (!node) return std::nullopt;
        auto it = node->values.find(fold(value_name));
        if (it == node->values.end()) return std::nullopt;
        return it->second.second;
    });
}

bool write_value(RegistryRoot root, std::string_view key_path, std::string_view value_name,
                 Value value) {
    const auto parts = split_path(key_path);
    if (parts.empty()) return false;
    return store(root).write([&](Node& tree, bool& changed) {
        Node* node = &tree;
        for (auto part : parts) node = node->make_child(part);
        auto& slot = node->values[fold(value_name)];
        if (slot.first.empty()) slot.first = std::string(value_name);
        slot.second = std::move(value);
        changed = true;
        return true;
    });
}

template <typename Pick>
std::vector<std::string> list(RegistryRoot root, std::string_view key_path, Pick pick) {
    return store(root).read([&](const Node& tree) {
        std::vector<std::string> names;
        if (const Node* node = find(tree, key_path)) pick(*node, names);
        return names;
    });
}

}  // namespace

std::optional<std::string> Registry::read_string(RegistryRoot root, std::string_view key_path,
                                                 std::string_view value_name) {
    auto v = read_value(root, key_path, value_name);
    if (!v || !std::holds_alternative<std::string>(*v)) return std::nullopt;
    return std::get<std::string>(std::move(*v));
}

std::optional<std::uint32_t> Registry::read_dword(RegistryRoot root, std::string_view key_path,
                                                  std::string_view value_name) {
    auto v = read_value(root, key_path, value_name);
    if (!v || !std::holds_alternative<std::uint32_t>(*v)) return std::nullopt;
    return std::get<std::uint32_t>(*v);
}

bool Registry::write_string(RegistryRoot root, std::string_view key_path,
                            std::string_view value_name, std::string_view value) {
    return write_value(root, key_path, value_name, Value(std::string(value)));
}

bool Registry::write_dword(RegistryRoot root, std::string_view key_path,
                           std::string_view value_name, std::uint32_t value) {
    return write_value(root, key_path, value_name, Value(value));
}

bool Registry::delete_value(RegistryRoot root, std::string_view key_path,
                            std::string_view value_name) {
    bool removed = false;
    store(root).write([&](Node& tree, bool& changed) {
        Node* node = find(tree, key_path);
        changed = removed = node && node->values.erase(fold(value_name)) > 0;
        return true;
    });
    return removed;
}

bool Registry::delete_key(RegistryRoot root, std::string_view key_path) {
    const auto parts = split_path(key_path);
    if (parts.empty()) return false;
    bool removed = false;
    store(root).write([&](Node& tree, bool& changed) {
        Node* parent = &tree;
        for (std::size_t i = 0; parent && i + 1 < parts.size(); ++i) parent = parent->child(parts[i]);
        changed = removed = parent && parent->children.erase(fold(parts.back())) > 0;
        return true;
    });
    return removed;
}

bool Registry::key_exists(RegistryRoot root, std::string_view key_path) {
    if (split_path(key_path).empty()) return true;
    return store(root).read(
        [&](const Node& tree) { return find(tree, key_path) != nullptr; });
}

std::vector<std::string> Registry::subkeys(RegistryRoot root, std::string_view key_path) {
    return list(root, key_path, [](const Node& node, std::vector<std::string>& out) {
        for (const auto& [folded, entry] : node.children) out.push_back(entry.first);
    });
}

std::vector<std::string> Registry::value_names(RegistryRoot root, std::string_view key_path) {
    return list(root, key_path, [](const Node& node, std::vector<std::string>& out) {
        for (const auto& [folded, entry] : node.values) out.push_back(entry.first);
    });
}

void Registry::set_store_files(std::string machine_file, std::string user_file) {
    store(RegistryRoot::LocalMachine).set_file(std::move(machine_file));
    store(RegistryRoot::CurrentUser).set_file(std::move(user_file));
}

}  // namespace qel::platform
