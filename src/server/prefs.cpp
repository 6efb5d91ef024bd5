#include "server/prefs.hpp"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <mutex>

#include "platform/platform.hpp"
#include "util/atomic_file.hpp"
#include "util/text.hpp"

namespace pravik::server {

namespace {

std::mutex g_prefsMu;

std::filesystem::path prefsPath() {
    return platform::configDir() / "prefs.json";
}

// Keys match without regard to ASCII case; values of another type are ignored.
Prefs loadPrefs() {
    Prefs p;
    auto text = files::readFile(prefsPath());
    if (!text) return p;
    rapidjson::Document d;
    d.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(text->data(),
                                                                                    text->size());
    if (d.HasParseError() || !d.IsObject()) return p;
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
