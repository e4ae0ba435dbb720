// Errors of world and state files that say where the bad value stands: its
// JSON pointer ("/deviceSettings/Weir/settings/7"), an excerpt of the value
// and why it cannot be taken. A loader wraps each step into a member in
// json_at; the innermost one names the value, the outer ones prepend their
// keys on the way out.
#pragma once

#include <exception>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>

namespace qel::mirex {

class JsonPathError : public std::runtime_error {
public:
    JsonPathError(std::string pointer, std::string value, std::string reason)
        : std::runtime_error("json"),
          pointer_(std::move(pointer)),
          value_(std::move(value)),
          reason_(std::move(reason)) {
        compose();
    }
    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& pointer() const { return pointer_; }
    const std::string& value() const { return value_; }
    const std::string& reason() const { return reason_; }
    void prepend(const std::string& key) {
        pointer_ = "/" + escaped(key) + pointer_;
        compose();
    }

    // A JSON pointer's member name: "~" and "/" escaped.
    static std::string escaped(const std::string& key) {
        std::string out;
        for (char c : key) {
            if (c == '~')
                out += "~0";
            else if (c == '/')
                out += "~1";
            else
                out += c;
        }
        return out;
    }

    // The value as JSON text, cut to a readable length.
    static std::string excerpt(const nlohmann::json& value) {
        constexpr std::size_t kLongest = 60;
        std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (text.size() > kLongest) {
            std::size_t cut = kLongest - 3;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
            text = text.substr(0, cut) + "...";
        }
        return text;
    }

    // A library exception's text without its "[json.exception....] " tag.
    static std::string plain(const std::exception& e) {
        std::string text = e.what();
        if (text.rfind("[json.exception.", 0) == 0) {
            const auto end = text.find("] ");
            if (end != std::string::npos) text.erase(0, end + 2);
        }
        return text;
    }

private:
    void compose() { text_ = "at " + pointer_ + " (value " + value_ + "): " + reason_; }

    std::string pointer_;
    std::string value_;
    std::string reason_;
    std::string text_;
};

// Deepest nesting of lists and objects a world or state file may have: far
// beyond any file this server writes, and far below what would exhaust the
// stack of anything that walks a JSON tree (copy, dump, compare).
constexpr std::size_t kDeepestJson = 100;

// Refuses a JSON text whose lists and objects nest deeper than
// kDeepestJson, before any tree of it is built: one pass over the bytes,
// strings skipped. Throws std::runtime_error naming the byte where the
// nesting goes too deep.
inline void refuse_deep_json(const std::string& text) {
    std::size_t depth = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kDeepestJson)
                throw std::runtime_error("lists and objects nested more than " + std::to_string(kDeepestJson) +
                                         " deep, at byte " + std::to_string(i + 1));
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
}

// Runs step on the member key of a JSON object or element of a list (its
// value given), and puts the member's place in front of any error it throws.
template <class Step>
decltype(auto) json_at(const std::string& key, const nlohmann::json& value, Step&& step) {
    try {
        return step();
    } catch (JsonPathError& e) {
        e.prepend(key);
        throw;
    } catch (const std::exception& e) {
        throw JsonPathError("/" + JsonPathError::escaped(key), JsonPathError::excerpt(value), JsonPathError::plain(e));
    }
}

// The same for the element at index of a list: the index becomes text only
// for an error, which keeps a long list's load free of it.
template <class Step>
decltype(auto) json_at(std::size_t index, const nlohmann::json& value, Step&& step) {
    try {
        return step();
    } catch (JsonPathError& e) {
        e.prepend(std::to_string(index));
        throw;
    } catch (const std::exception& e) {
        throw JsonPathError("/" + std::to_string(index), JsonPathError::excerpt(value), JsonPathError::plain(e));
    }
}

}  // namespace qel::mirex
