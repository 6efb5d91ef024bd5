/*
 * Keeps the preferences in one JSON file, with a tolerant reader behind the normal parser.
 * readPrefs and changePrefs take the lock and go through loadPrefs, which parses the file or, when
 * that fails, scans it by hand for what is still legible. changePrefs then applies the caller's
 * change and writes the whole file anew in the form prefsJSON gives.
 */
#include "server/prefs.hpp"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <mutex>

#include "platform/platform.hpp"
#include "server/data_file.hpp"
#include "util/atomic_file.hpp"
#include "util/json.hpp"
#include "util/json_scan.hpp"
#include "util/text.hpp"

namespace pravik::server {

namespace {

// Plain reads need it too, because loadPrefs may replace a damaged file.
std::mutex g_prefsMu;

std::filesystem::path prefsPath() {
    return platform::configDir() / "prefs.json";
}

// What can be read of a damaged file: "accepted": true, and the dismissed
// announcements of "seen" up to the first fault. Keys match without regard to
// ASCII case, as in a sound file.
Prefs recoverPrefs(std::string_view text) {
    Prefs p;
    std::string lower = text::lowerAscii(text);
    auto after = [&](std::string_view key) -> std::optional<std::size_t> {
        // Positions found in the lowered copy are used in the original text, so lowering must keep
        // the length. The first occurrence of the key is the one used.
        std::size_t k = lower.find(key);
        if (k == std::string::npos) return std::nullopt;
        std::size_t i = json::afterSpace(text, k + key.size());
        if (i >= text.size() || text[i] != ':') return std::nullopt;
        return json::afterSpace(text, i + 1);
    };
    if (auto i = after("\"accepted\""); i && text.substr(*i, 4) == "true") p.accepted = true;
    auto i = after("\"seen\"");
    if (!i || *i >= text.size() || text[*i] != '{') return p;
    std::size_t at = json::afterSpace(text, *i + 1);
    // Each round reads one id, its true or false, and the comma after it. From {"a":true,"b":fal
    // the first pair is kept; "fal" matches neither word, so the loop ends with "a" alone.
    for (;;) {
        std::size_t end = 0;
        auto id = json::stringAt(text, at, &end);
        if (!id) break;
        at = json::afterSpace(text, end);
        if (at >= text.size() || text[at] != ':') break;
        at = json::afterSpace(text, at + 1);
        bool value;
        if (text.substr(at, 4) == "true") {
            value = true;
            at += 4;
        } else if (text.substr(at, 5) == "false") {
            value = false;
            at += 5;
        } else {
            break;
        }
        p.seen[*id] = value;
        at = json::afterSpace(text, at);
        if (at >= text.size() || text[at] != ',') break;
        at = json::afterSpace(text, at + 1);
    }
    return p;
}

// Keys match without regard to ASCII case; values of another type are ignored.
// A file that is not a JSON object is kept aside, never lost, and replaced by
// what could be read of it, so terms once accepted stay accepted.
Prefs loadPrefs() {
    Prefs p;
    auto text = files::readFile(prefsPath());
    if (!text) return p;
    std::string_view body = json::dropBom(*text);
    rapidjson::Document d;
    // Bytes that are not valid UTF-8 count as a parse error and lead to recovery. Iterative
    // parsing keeps deeply nested input from using up the call stack.
    d.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(body.data(),
                                                                                    body.size());
    if (d.HasParseError() || !d.IsObject()) {
        p = recoverPrefs(body);
        // The recovered text is written here just when the old bytes were put aside. A failed
        // write is ignored, since p already holds the result for the caller.
        if (keepDamagedPrefs(*text)) (void)files::writeFileAtomic(prefsPath(), prefsJSON(p, true));
        return p;
    }
    for (auto& m : d.GetObject()) {
        std::string_view key(m.name.GetString(), m.name.GetStringLength());
        if (text::equalsLowerAscii(key, "accepted") && m.value.IsBool()) {
            p.accepted = m.value.GetBool();
        } else if (text::equalsLowerAscii(key, "seen") && m.value.IsObject()) {
            for (auto& e : m.value.GetObject())
                if (e.value.IsBool())
                    p.seen[std::string(e.name.GetString(), e.name.GetStringLength())] =
                        e.value.GetBool();
        }
    }
    return p;
}

// A template because RapidJSON's writers have no virtual methods: a PrettyWriter used through a
// Writer reference would lose its indentation. The defaults come out as {"accepted":false}, with
// "seen" left out while it is empty.
template <class W>
bool writePrefsTo(W& w, const Prefs& p) {
    w.StartObject();
    w.Key("accepted");
    w.Bool(p.accepted);
    if (!p.seen.empty()) {
        w.Key("seen");
        w.StartObject();
        for (auto& [k, v] : p.seen) {
            w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
            w.Bool(v);
        }
        w.EndObject();
    }
    return w.EndObject();
}

}  // namespace

Prefs readPrefs() {
    std::lock_guard lock(g_prefsMu);
    return loadPrefs();
}

std::expected<void, Error> changePrefs(const std::function<void(Prefs&)>& change) {
    // The callback runs under this lock and must not call readPrefs or changePrefs, which would
    // lock the same mutex again. The file is written even when the callback alters nothing.
    std::lock_guard lock(g_prefsMu);
    Prefs p = loadPrefs();
    change(p);
    return files::writeFileAtomic(prefsPath(), prefsJSON(p, true));
}

std::string prefsJSON(const Prefs& p, bool pretty) {
    rapidjson::StringBuffer buf;
    if (pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
        w.SetIndent(' ', 1);
        writePrefsTo(w, p);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        writePrefsTo(w, p);
    }
    return std::string(buf.GetString(), buf.GetSize());
}

}  // namespace pravik::server
