// Decodes the document model from JSON text into the Doc records.
#include "docx/model.hpp"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>

#include <optional>

#include "util/json.hpp"

namespace pravik::docx {
namespace {

using rapidjson::Value;
using Result = std::expected<void, std::string>;

// An error reads "path: reason". Leaves fail with an empty path; each level
// on the way out puts its key or index in front.
Result fail(std::string_view reason) {
    return std::unexpected(": " + std::string(reason));
}

Result prefixed(std::string_view step, const std::string& inner) {
    const bool joined = inner.starts_with(":") || inner.starts_with("[");
    return std::unexpected(std::string(step) + (joined ? "" : ".") + inner);
}

// Each reader leaves the target at its empty value for null.
Result read(const Value& v, std::string& out) {
    if (v.IsNull()) {
        out.clear();
        return {};
    }
    if (!v.IsString()) return fail("not a string");
    out.assign(v.GetString(), v.GetStringLength());
    return {};
}

Result read(const Value& v, bool& out) {
    if (v.IsNull()) {
        out = false;
        return {};
    }
    if (!v.IsBool()) return fail("not a boolean");
    out = v.GetBool();
    return {};
}

Result read(const Value& v, std::int64_t& out) {
    if (v.IsNull()) {
        out = 0;
        return {};
    }
    // The reader keeps fractions and exponents as doubles, so only a plain
    // integer within 64 bits passes.
    if (!v.IsInt64()) return fail("not a whole number");
    out = v.GetInt64();
    return {};
}

Result read(const Value& v, DocRun& out);
Result read(const Value& v, DocCell& out);
Result read(const Value& v, DocBlock& out);

template <class T>
Result read(const Value& v, std::vector<T>& out) {
    out.clear();
    if (v.IsNull()) return {};
    if (!v.IsArray()) return fail("not a list");
    out.resize(v.Size());
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
        Result r = read(v[i], out[i]);
        if (!r) return prefixed("[" + std::to_string(i) + "]", r.error());
    }
    return {};
}

// Walks the members of an object, handing each to `member(key, value)`.
// Duplicate keys are all checked; the last one wins.
template <class F>
Result members(const Value& v, F&& member) {
    if (v.IsNull()) return {};
    if (!v.IsObject()) return fail("not an object");
    for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
        std::string_view key(it->name.GetString(), it->name.GetStringLength());
        Result r = member(key, it->value);
        if (!r) return prefixed(key, r.error());
    }
    return {};
}

Result read(const Value& v, DocRun& out) {
    out = DocRun{};
    return members(v, [&](std::string_view k, const Value& m) -> Result {
        if (k == "text") return read(m, out.text);
        if (k == "img") return read(m, out.img);
        if (k == "w") return read(m, out.w);
        if (k == "h") return read(m, out.h);
        if (k == "b") return read(m, out.b);
        if (k == "color") return read(m, out.color);
        if (k == "size") return read(m, out.size);
        return {};
    });
}

Result read(const Value& v, DocCell& out) {
    out = DocCell{};
    return members(v, [&](std::string_view k, const Value& m) -> Result {
        if (k == "paras") return read(m, out.paras);
        if (k == "shade") return read(m, out.shade);
        if (k == "span") return read(m, out.span);
        if (k == "vmerge") return read(m, out.vMerge);
        return {};
    });
}

// Every listed member is decoded whatever the block's kind, so a wrong type
// fails the document even where the writer would not look.
Result read(const Value& v, DocBlock& out) {
    out = DocBlock{};
    return members(v, [&](std::string_view k, const Value& m) -> Result {
        if (k == "t") return read(m, out.t);
        if (k == "runs") return read(m, out.runs);
        if (k == "align") return read(m, out.align);
        if (k == "rows") return read(m, out.rows);
        if (k == "head") return read(m, out.head);
        if (k == "widths") return read(m, out.widths);
        if (k == "height") return read(m, out.height);
        if (k == "border") return read(m, out.border);
        if (k == "space") return read(m, out.space);
        if (k == "keep") return read(m, out.keep);
        if (k == "center") return read(m, out.center);
        if (k == "lead") return read(m, out.lead);
        if (k == "next") return read(m, out.next);
        return {};
    });
}

Result read(const Value& v, Doc& out) {
    out = Doc{};
    return members(v, [&](std::string_view k, const Value& m) -> Result {
        if (k == "title") return read(m, out.title);
        if (k == "credit") return read(m, out.credit);
        if (k == "author") return read(m, out.author);
        if (k == "blocks") return read(m, out.blocks);
        if (k == "wide") return read(m, out.wide);
        return {};
    });
}

}  // namespace

std::expected<Doc, std::string> decodeDoc(std::string_view json) {
    std::optional<std::string> mended = json::mendLoneSurrogates(json);
    std::string_view text = mended ? std::string_view(*mended) : json;
    // The reader takes a NUL byte for the end of the text; JSON never holds one.
    if (text.find('\0') != std::string_view::npos)
        return std::unexpected("invalid JSON: a NUL byte");

    // Iterative parsing: deep nesting cannot exhaust the stack. The encoding
    // is not validated here; invalid bytes reach the XML escaper, which
    // replaces them.
    rapidjson::Document dom;
    rapidjson::MemoryStream stream(text.data(), text.size());
    dom.ParseStream<rapidjson::kParseIterativeFlag>(stream);
    if (dom.HasParseError()) {
        return std::unexpected("invalid JSON at offset " + std::to_string(dom.GetErrorOffset()) +
                               ": " + rapidjson::GetParseError_En(dom.GetParseError()));
    }
    Doc doc;
    if (Result r = read(dom, doc); !r) {
        const std::string& e = r.error();
        return std::unexpected(e.starts_with(": ") ? e.substr(2) : e);
    }
    return doc;
}

}  // namespace pravik::docx
