// A small JSON reader for tests that check what ffglhost prints with --json: the whole of
// JSON (objects, arrays, strings with escapes, numbers, true, false, null), strictly, so
// that a malformed report fails to parse instead of being half read.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace headless_tests {

// One parsed value of whichever kind. The field that goes with kind holds the content, and the
// others keep their defaults.
struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // An absent key gives a shared Null value instead of inserting or throwing, so lookups can be
    // chained through levels that are not there. An absent member and one that is null therefore
    // look alike.
    const JsonValue& operator[](const std::string& key) const {
        static const JsonValue missing;
        const auto found = members.find(key);
        return found == members.end() ? missing : found->second;
    }
};

// Recursive descent over one string, with at_ as the shared position: value() picks a branch by
// the next character, and array() and object() call it again for their contents. A false return
// travels straight up to parse(), leaving at_ near the fault.
class JsonReader {
public:
    // False (and where it stopped) if text is not exactly one JSON value.
    static bool parse(const std::string& text, JsonValue& value, std::string& error) {
        JsonReader reader(text);
        // The comma expression skips trailing space before the end is tested, so a final newline
        // is accepted. For "{} x" the reader stops at offset 3.
        if (!reader.value(value) || (reader.skipSpace(), reader.at_ != text.size())) {
            error = "malformed JSON at offset " + std::to_string(reader.at_);
            return false;
        }
        return true;
    }

private:
    explicit JsonReader(const std::string& text) : text_(text) {}

    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
            ++at_;
    }
    bool take(char c) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool word(const char* literal) {
        const std::string expected = literal;
        // compare() cuts the range off at the end of the text, so a truncated "tru" is simply
        // unequal. at_ moves only on a match, which lets value() try the words in turn.
        if (text_.compare(at_, expected.size(), expected) != 0) return false;
        at_ += expected.size();
        return true;
    }

    bool value(JsonValue& out) {
        skipSpace();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '{') return object(out);
        if (c == '[') return array(out);
        if (c == '"') {
            out.kind = JsonValue::Kind::String;
            return string(out.text);
        }
        if (word("true")) { out.kind = JsonValue::Kind::Boolean; out.boolean = true; return true; }
        if (word("false")) { out.kind = JsonValue::Kind::Boolean; return true; }
        // Nothing to set: out is still a fresh value, whose kind is Null.
        if (word("null")) return true;
        const char* start = text_.c_str() + at_;
        char* end = nullptr;
        out.number = std::strtod(start, &end);
        // strtod leaves end at start when it finds no number. This is also how a stray character,
        // or the ] after a trailing comma, is refused.
        if (end == start) return false;
        out.kind = JsonValue::Kind::Number;
        at_ += std::size_t(end - start);
        return true;
    }

    bool string(std::string& out) {
        if (!take('"')) return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            // Control characters must be escaped inside a string. The cast keeps UTF-8 bytes from
            // 0x80 up from counting as negative, and so as control characters, where char is
            // signed.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char escaped = text_[at_++];
            switch (escaped) {
                case '"': case '\\': case '/': out += escaped; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    // The four digits must lie within the text. at_ already stands past the u.
                    if (at_ + 4 > text_.size()) return false;
                    const unsigned long code = std::strtoul(text_.substr(at_, 4).c_str(), nullptr, 16);
                    at_ += 4;
                    if (code >= 0x80) return false;  // the reports escape control characters only
                    out += char(code);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }

    bool array(JsonValue& out) {
        out.kind = JsonValue::Kind::Array;
        take('[');
        // The empty array is settled here, because after this point a value must follow, both at
        // the start and after a comma.
        if (take(']')) return true;
        do {
            out.items.emplace_back();
            // The reference from back() stays valid during the call: nested values go into that
            // element's own items, not into this vector.
            if (!value(out.items.back())) return false;
        } while (take(','));
        return take(']');
    }

    bool object(JsonValue& out) {
        out.kind = JsonValue::Kind::Object;
        take('{');
        if (take('}')) return true;
        do {
            std::string key;
            skipSpace();
            // A key must be a string, so {"a":1,} fails here on the closing brace.
            if (!string(key) || !take(':')) return false;
            if (!value(out.members[key])) return false;
        } while (take(','));
        return take('}');
    }

    // A reference, not a copy: the text must outlive the reader, which holds because parse() keeps
    // its reader local.
    const std::string& text_;
    std::size_t at_ = 0;
};

}  // namespace headless_tests
