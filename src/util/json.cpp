#include "util/json.hpp"

#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <cstring>
#include <mutex>

#include "util/text.hpp"

namespace pravik::json {

namespace {

static_assert(kSpare >= simdjson::SIMDJSON_PADDING);

// The reader works on the bytes as they are (a MemoryStream, no encoded
// stream): it must not skip a byte-order mark of its own accord, since the
// value's offsets are the body's.
constexpr unsigned kFlags = rapidjson::kParseStopWhenDoneFlag |
                            rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t skipSpace(std::string_view s, size_t i) {
    while (i < s.size() && isSpace(s[i])) ++i;
    return i;
}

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

// The length of the escape at p when it is a lone surrogate (6), else 0;
// `whole` is set to the length of any other escape, a pair taken together.
size_t loneSurrogateAt(std::string_view s, size_t p, size_t& whole) {
    int unit = escapedUnit(s, p);
    whole = 2;
    if (unit < 0xD800 || unit > 0xDFFF) return 0;
    if (unit <= 0xDBFF) {
        int next = escapedUnit(s, p + 6);
        if (next >= 0xDC00 && next <= 0xDFFF) {
            whole = 12;
            return 0;
        }
    }
    whole = 6;
    return 6;
}

// The length of the number at p as the reader takes it: a "." or an "e"
// is taken with what follows, so a number that the reader refuses for its
// form (1., 1e) gives 0, as does anything that is no number.
size_t numberAt(std::string_view s, size_t p) {
    size_t i = p;
    auto digits = [&] {
        size_t b = i;
        while (i < s.size() && text::isDigit(s[i])) ++i;
        return i - b;
    };
    if (i < s.size() && s[i] == '-') ++i;
    if (i >= s.size()) return 0;
    if (s[i] == '0')
        ++i;
    else if (digits() == 0)
        return 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (digits() == 0) return 0;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return 0;
    }
    return i - p;
}

// RapidJSON refuses two kinds of valid JSON: lone surrogate escapes (a page's
// JSON.stringify writes them for a text cut inside an emoji) and numbers
// beyond a double. The copy, for the reader to check, has each lone
// surrogate as "\\ufffd" and each number of three or more characters as
// "0.0…0" of its length, so every offset stays the same and every number
// keeps its place and its end. Nothing when there is none of either.
std::optional<std::string> mendForReader(std::string_view s) {
    std::optional<std::string> fixed;
    auto put = [&](size_t p, std::string_view with) {
        if (!fixed) fixed.emplace(s);
        fixed->replace(p, with.size(), with);
    };
    bool inString = false;
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        if (inString) {
            if (c == '"') {
                inString = false;
                ++i;
            } else if (c == '\\') {
                size_t whole = 2;
                if (loneSurrogateAt(s, i, whole)) put(i, "\\ufffd");
                i += whole;
            } else {
                ++i;
            }
        } else if (c == '"') {
            inString = true;
            ++i;
        } else if (c == '-' || text::isDigit(c)) {
            size_t n = numberAt(s, i);
            if (n >= 3) put(i, "0." + std::string(n - 2, '0'));
            i += n ? n : 1;
        } else {
            ++i;
        }
    }
    return fixed;
}

// Parses the first value of `text` from offset `start` with a fresh handler
// made by `make`; returns the end offset within text, or nothing.
template <class Handler, class Make>
std::optional<size_t> parseFirst(std::string_view text, size_t start, Make make, Handler& handler) {
    auto attempt = [&](std::string_view src) -> rapidjson::ParseErrorCode {
        rapidjson::MemoryStream stream(src.data() + start, src.size() - start);
        make(handler, stream);
        rapidjson::Reader reader;
        auto r = reader.Parse<kFlags>(stream, handler);
        if (!r.IsError()) handler.end = start + stream.Tell();
        return r.Code();
    };
    auto code = attempt(text);
    if (code == rapidjson::kParseErrorStringUnicodeSurrogateInvalid ||
        code == rapidjson::kParseErrorNumberTooBig) {
        if (auto mended = mendForReader(text)) code = attempt(*mended);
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

// Whether `v` is exactly one value by simdjson, several times faster than
// the reader; false also for what it does not take (deep nesting, lone
// surrogate escapes, numbers beyond a double), which the reader then
// decides. `padded`: the bytes after `v` are readable up to kSpare, so it is
// checked where it lies.
bool fastValid(std::string_view v, bool padded) {
    // Some versions skip a byte-order mark; here it counts as text.
    if (v.empty() || v.starts_with(kBom)) return false;
    auto parse = [&](simdjson::dom::parser& p) {
        if (padded) return p.parse(v.data(), v.size(), false).error() == simdjson::SUCCESS;
        return p.parse(simdjson::padded_string(v)).error() == simdjson::SUCCESS;
    };
    // One parser kept warm for the process: its memory for a large plan is
    // already mapped at the next save. A second caller at the same moment
    // makes a parser of its own.
    static std::mutex mu;
    static simdjson::dom::parser shared;
    std::unique_lock lock(mu, std::try_to_lock);
    if (lock.owns_lock()) return parse(shared);
    simdjson::dom::parser own;
    return parse(own);
}

// Whether `v` is exactly one value by the reader.
bool readerWhole(std::string_view v) {
    if (v.empty() || isSpace(v.front())) return false;
    PlainHandler h;
    auto stop = parseFirst(
        v, 0, [](PlainHandler&, rapidjson::MemoryStream&) {}, h);
    return stop && *stop == v.size();
}

// Removes the white space outside strings of the valid JSON text p[0, n) in
// place and returns the new length. Strings are passed over by their quotes
// (memchr), so a text that is already compact is read once and not written.
size_t squeeze(char* p, size_t n) {
    size_t r = 0, w = 0;
    while (r < n) {
        char c = p[r];
        if (c == '"') {
            size_t end = r + 1;
            for (;;) {
                end = static_cast<size_t>(
                    static_cast<const char*>(std::memchr(p + end, '"', n - end)) - p);
                size_t k = end;
                while (p[k - 1] == '\\') --k;   // the opening quote stops it
                if ((end - k) % 2 == 0) break;  // not escaped: the string ends here
                ++end;
            }
            size_t len = end + 1 - r;
            if (w != r) std::memmove(p + w, p + r, len);
            w += len;
            r += len;
        } else if (isSpace(c)) {
            ++r;
        } else {
            p[w++] = c;
            ++r;
        }
    }
    return w;
}

}  // namespace

std::string_view trimSpace(std::string_view s) {
    s.remove_prefix(skipSpace(s, 0));
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view dropBom(std::string_view s) {
    if (s.starts_with(kBom)) s.remove_prefix(kBom.size());
    return s;
}

std::optional<std::string_view> firstValue(std::string_view text) {
    text = dropBom(text);
    size_t start = skipSpace(text, 0);
    if (start >= text.size()) return std::nullopt;
    // A body that is exactly one value (the usual save) goes the fast way.
    std::string_view whole = trimSpace(text);
    if (whole.size() >= 4096 && fastValid(whole, false)) return whole;
    PlainHandler h;
    auto stop = parseFirst(
        text, start, [](PlainHandler&, rapidjson::MemoryStream&) {}, h);
    if (!stop) return std::nullopt;
    return text.substr(start, *stop - start);
}

bool isWholeValue(std::string_view text) {
    return fastValid(text, false) || readerWhole(text);
}

std::optional<std::string> mendLoneSurrogates(std::string_view s) {
    std::optional<std::string> fixed;
    for (std::size_t p = s.find('\\'); p != std::string_view::npos && p + 1 < s.size();
         p = s.find('\\', p)) {
        size_t whole = 2;
        if (loneSurrogateAt(s, p, whole)) {
            if (!fixed) fixed.emplace(s);
            fixed->replace(p, 6, "\\ufffd");
        }
        p += whole;  // any other escape, including "\\\\", is skipped whole
    }
    return fixed;
}

bool isValid(std::string_view text) {
    auto v = firstValue(text);
    if (!v) return false;
    size_t end = static_cast<size_t>(v->data() - text.data()) + v->size();
    return skipSpace(text, end) == text.size();
}

bool compactValue(std::string& buf, std::size_t from) {
    size_t end = buf.size();
    // Room for the fast check in place: no copy when the caller left it.
    buf.resize(end + kSpare);
    buf.resize(end);
    std::string_view region(buf.data() + from, end - from);
    size_t bom = region.starts_with(kBom) ? kBom.size() : 0;
    std::string_view v = trimSpace(region.substr(bom));
    if (v.empty() || !(fastValid(v, true) || readerWhole(v))) return false;
    char* p = buf.data() + from;
    if (bom) std::memmove(p, p + bom, region.size() - bom);
    buf.resize(from + squeeze(p, region.size() - bom));
    return true;
}

std::optional<std::vector<std::string>> stringList(std::string_view json) {
    std::optional<std::string> mended = mendLoneSurrogates(json);
    std::string_view t = mended ? std::string_view(*mended) : json;
    rapidjson::Document d;
    rapidjson::MemoryStream stream(t.data(), t.size());
    d.ParseStream<kFlags>(stream);
    if (d.HasParseError() || !d.IsArray()) return std::nullopt;
    std::vector<std::string> out;
    for (auto& v : d.GetArray()) {
        if (!v.IsString()) return std::nullopt;
        out.emplace_back(v.GetString(), v.GetStringLength());
    }
    return out;
}

std::optional<std::map<std::string, Member>> members(std::string_view body) {
    body = dropBom(body);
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

std::string& ObjectText::slot(std::string_view k) {
    key(k);
    return out_;
}

std::string ObjectText::str() const {
    return out_ + "}";
}

std::string ObjectText::take() && {
    out_ += '}';
    return std::move(out_);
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
