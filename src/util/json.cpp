#include "util/json.hpp"

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <mutex>

#include "util/text.hpp"

namespace pravik::json {

namespace {

constexpr unsigned kFlags = rapidjson::kParseStopWhenDoneFlag |
                            rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t skipSpace(std::string_view s, size_t i) {
    while (i < s.size() && isSpace(s[i])) ++i;
    return i;
}

// Parses the first value of `text` from offset `start` with a fresh handler
// made by `make`; returns the end offset within text, or nothing.
template <class Handler, class Make>
std::optional<size_t> parseFirst(std::string_view text, size_t start, Make make, Handler& handler) {
    auto attempt = [&](std::string_view src) -> rapidjson::ParseErrorCode {
        rapidjson::MemoryStream stream(src.data() + start, src.size() - start);
        make(handler, stream);
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(stream);
        rapidjson::Reader reader;
        auto r = reader.Parse<kFlags>(in, handler);
        if (!r.IsError()) handler.end = start + stream.Tell();
        return r.Code();
    };
    auto code = attempt(text);
    if (code == rapidjson::kParseErrorStringUnicodeSurrogateInvalid) {
        if (auto mended = mendLoneSurrogates(text)) code = attempt(*mended);
    }
    if (code != rapidjson::kParseErrorNone) return std::nullopt;
    return handler.end;
}

struct PlainHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, PlainHandler> {
    size_t end = 0;
};

// Records the top-level members of an object with the exact span of each value.
struct MemberHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, MemberHandler> {
    size_t end = 0;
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
        size_t i = skipSpace(text, posAfterKey);
        if (i < text.size() && text[i] == ':') ++i;
        valueStart = skipSpace(text, i);
        current = Member{};
        current.kind = kind;
    }
    void endValue(size_t extra = 0) {
        current.raw = text.substr(valueStart, pos() + extra - valueStart);
        out[key] = current;
    }
    size_t posAfterKey = 0;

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
            key = text::lowerAscii(std::string_view(s, n));
            posAfterKey = pos();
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
        // The reader calls this before taking the closing bracket.
        if (depth == 1) endValue(1);
        return true;
    }
    bool StartObject() { return open(Member::Kind::Object); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(Member::Kind::Array); }
    bool EndArray(rapidjson::SizeType) { return close(); }
};

// A body that is exactly one value (the usual save) is validated by simdjson,
// several times faster than the reader; anything else (text after the value,
// deep nesting, lone surrogate escapes) goes the reader's way.
bool wholeValueFast(std::string_view v) {
    // One parser kept warm for the process: its memory for a large plan is
    // already mapped at the next save. A second caller at the same moment
    // makes a parser of its own.
    static std::mutex mu;
    static simdjson::dom::parser shared;
    simdjson::padded_string padded(v.data(), v.size());
    std::unique_lock lock(mu, std::try_to_lock);
    if (lock.owns_lock()) return shared.parse(padded).error() == simdjson::SUCCESS;
    simdjson::dom::parser own;
    return own.parse(padded).error() == simdjson::SUCCESS;
}

}  // namespace

std::string_view trimSpace(std::string_view s) {
    s.remove_prefix(skipSpace(s, 0));
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<std::string_view> firstValue(std::string_view text) {
    size_t start = skipSpace(text, 0);
    if (start >= text.size()) return std::nullopt;
    std::string_view whole = trimSpace(text);
    if (whole.size() >= 4096 && wholeValueFast(whole)) return whole;
    PlainHandler h;
    auto stop = parseFirst(
        text, start, [](PlainHandler&, rapidjson::MemoryStream&) {}, h);
    if (!stop) return std::nullopt;
    return text.substr(start, *stop - start);
}

bool isWholeValueFast(std::string_view text) {
    return wholeValueFast(text);
}

namespace {

// The code unit of a \uXXXX escape at p, or -1.
int escapedUnit(std::string_view s, std::size_t p) {
    if (p + 6 > s.size() || s[p] != '\\' || s[p + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t i = p + 2; i < p + 6; ++i) {
        int h = text::hexValue(s[i]);
        if (h < 0) return -1;
        unit = unit * 16 + h;
    }
    return unit;
}

}  // namespace

std::optional<std::string> mendLoneSurrogates(std::string_view s) {
    std::optional<std::string> fixed;
    for (std::size_t p = s.find('\\'); p != std::string_view::npos && p + 1 < s.size();
         p = s.find('\\', p)) {
        int unit = escapedUnit(s, p);
        if (unit < 0xD800 || unit > 0xDFFF) {
            p += 2;  // any other escape, including "\\\\", is skipped whole
            continue;
        }
        if (unit <= 0xDBFF) {
            int next = escapedUnit(s, p + 6);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                p += 12;
                continue;
            }
        }
        if (!fixed) fixed.emplace(s);
        fixed->replace(p, 6, "\\ufffd");
        p += 6;
    }
    return fixed;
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
    MemberHandler h;
    auto reset = [&](MemberHandler& m, rapidjson::MemoryStream& stream) {
        m = MemberHandler{};
        m.stream = &stream;
        m.text = body;  // spans always point into the body as received
        m.base = start;
    };
    if (!parseFirst(body, start, reset, h)) return std::nullopt;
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

void ObjectText::key(std::string_view k) {
    if (out_.size() > 1) out_ += ',';
    out_ += quote(k);
    out_ += ':';
}

ObjectText& ObjectText::raw(std::string_view k, std::string_view json) {
    key(k);
    out_ += json;
    return *this;
}

ObjectText& ObjectText::text(std::string_view k, std::string_view s) {
    return raw(k, quote(s));
}

ObjectText& ObjectText::number(std::string_view k, std::uintmax_t n) {
    return raw(k, std::to_string(n));
}

std::string ObjectText::str() const {
    return out_ + "}";
}

std::string arrayOf(const std::vector<std::string>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += values[i];
    }
    return out + "]";
}

std::string errorObject(std::string_view message) {
    return ObjectText().text("error", message).str();
}

}  // namespace pravik::json
