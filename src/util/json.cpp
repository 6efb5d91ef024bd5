#include "util/json.hpp"

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace pravik::json {

namespace {

constexpr unsigned kFlags = rapidjson::kParseStopWhenDoneFlag |
                            rapidjson::kParseValidateEncodingFlag |
                            rapidjson::kParseIterativeFlag;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipSpace(std::string_view s, size_t i) {
    while (i < s.size() && isSpace(s[i])) ++i;
    return i;
}

// Parses the value that starts at the stream's position with `handler`;
// returns the end offset, or nothing on a parse error.
template <class Handler>
std::optional<size_t> parseFirst(std::string_view text, Handler& handler,
                                 rapidjson::MemoryStream& stream) {
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(stream);
    rapidjson::Reader reader;
    if (reader.Parse<kFlags>(in, handler).IsError()) return std::nullopt;
    (void)text;
    return stream.Tell();
}

// Records the top-level members of an object with the exact span of each value.
struct MemberHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, MemberHandler> {
    const rapidjson::MemoryStream* stream = nullptr;
    std::string_view text;
    size_t base = 0;  // offset of the stream's start within text
    int depth = 0;
    bool rootIsObject = false;
    bool rootIsNull = false;
    bool rootSeen = false;
    std::string key;
    size_t valueStart = 0;
    Member current;
    std::map<std::string, Member> out;

    size_t pos() const { return base + stream->Tell(); }

    // The value of a member begins after the key, the colon and white space.
    void beginValue(Member::Kind kind) {
        size_t i = skipSpace(text, pos_after_key);
        if (i < text.size() && text[i] == ':') ++i;
        valueStart = skipSpace(text, i);
        current = Member{};
        current.kind = kind;
    }
    void endValue() {
        current.raw = text.substr(valueStart, pos() - valueStart);
        out[key] = current;
    }
    size_t pos_after_key = 0;

    bool root(bool isObject, bool isNull) {
        rootSeen = true;
        rootIsObject = isObject;
        rootIsNull = isNull;
        return true;
    }

    bool scalar(Member::Kind kind) {
        if (depth == 0) return root(false, kind == Member::Kind::Null);
        if (depth == 1) {
            beginValue(kind);
            endValue();
        }
        return true;
    }
    bool Null() { return scalar(Member::Kind::Null); }
    bool Bool(bool b) {
        if (depth == 1) {
            beginValue(Member::Kind::Bool);
            current.flag = b;
            endValue();
            return true;
        }
        return scalar(Member::Kind::Bool);
    }
    bool Int(int) { return scalar(Member::Kind::Number); }
    bool Uint(unsigned) { return scalar(Member::Kind::Number); }
    bool Int64(int64_t) { return scalar(Member::Kind::Number); }
    bool Uint64(uint64_t) { return scalar(Member::Kind::Number); }
    bool Double(double) { return scalar(Member::Kind::Number); }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (depth == 1) {
            beginValue(Member::Kind::String);
            current.text.assign(s, n);
            endValue();
            return true;
        }
        return scalar(Member::Kind::String);
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        if (depth == 1) {
            key.clear();
            for (rapidjson::SizeType i = 0; i < n; ++i) {
                char c = s[i];
                key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            }
            pos_after_key = pos();
        }
        return true;
    }
    bool open(Member::Kind kind) {
        if (depth == 0) root(kind == Member::Kind::Object, false);
        if (depth == 1) beginValue(kind);
        ++depth;
        return true;
    }
    bool close() {
        --depth;
        if (depth == 1) endValue();
        return true;
    }
    bool StartObject() { return open(Member::Kind::Object); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(Member::Kind::Array); }
    bool EndArray(rapidjson::SizeType) { return close(); }
};

}  // namespace

std::optional<std::string_view> firstValue(std::string_view text) {
    size_t start = skipSpace(text, 0);
    if (start >= text.size()) return std::nullopt;
    rapidjson::MemoryStream stream(text.data() + start, text.size() - start);
    rapidjson::BaseReaderHandler<> handler;
    auto end = parseFirst(text, handler, stream);
    if (!end) return std::nullopt;
    return text.substr(start, *end);
}

bool isValid(std::string_view text) {
    auto v = firstValue(text);
    if (!v) return false;
    size_t end = static_cast<size_t>(v->data() - text.data()) + v->size();
    return skipSpace(text, end) == text.size();
}

std::optional<std::map<std::string, Member>> members(std::string_view body) {
    size_t start = skipSpace(body, 0);
    if (start >= body.size()) return std::nullopt;
    rapidjson::MemoryStream stream(body.data() + start, body.size() - start);
    MemberHandler h;
    h.stream = &stream;
    h.text = body;
    h.base = start;
    if (!parseFirst(body, h, stream)) return std::nullopt;
    if (h.rootIsNull) return std::map<std::string, Member>{};
    if (!h.rootIsObject) return std::nullopt;
    return std::move(h.out);
}

bool getString(const std::map<std::string, Member>& m, const std::string& key, std::string& out) {
    auto it = m.find(key);
    if (it == m.end() || it->second.kind == Member::Kind::Null) return true;
    if (it->second.kind != Member::Kind::String) return false;
    out = it->second.text;
    return true;
}

std::string quote(std::string_view s) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    return std::string(buf.GetString(), buf.GetSize());
}

std::string compact(std::string_view j) {
    std::string out;
    out.reserve(j.size());
    bool inString = false;
    for (size_t i = 0; i < j.size(); ++i) {
        char c = j[i];
        if (inString) {
            out.push_back(c);
            if (c == '\\' && i + 1 < j.size()) {
                out.push_back(j[++i]);
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
            out.push_back(c);
        } else if (!isSpace(c)) {
            out.push_back(c);
        }
    }
    return out;
}

std::string errorObject(std::string_view message) { return "{\"error\":" + quote(message) + "}"; }

}  // namespace pravik::json
