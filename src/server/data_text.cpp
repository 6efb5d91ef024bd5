/*
 * Changes a stored JSON document by splicing. layout() scans the text for the places of its
 * members and plans, the editing functions turn a change into edits against those places, and
 * apply() builds the new text from all of them in one go. The offsets belong to the text as given,
 * so the edits are gathered first and not applied one by one. A text that layout() cannot take
 * gives nothing, while an empty one counts as no document yet.
 */
#include "server/data_text.hpp"

#include <algorithm>

#include "util/json.hpp"

namespace pravik::server::data {

namespace {

// Replaces the bytes [begin, end) with the pieces; edits apply in the order
// of their places, those at the same place in the order given.
struct Edit {
    std::size_t begin, end;
    // Views, not copies: the plan, the value and the quoted key they point to must outlive
    // apply().
    std::vector<std::string_view> with;
};

// The edits may touch but must not overlap. `at` is the end of the last replaced range; an edit
// beginning before it would make e.begin - at wrap round and copy the rest of the text too early.
std::string apply(std::string_view text, std::vector<Edit> edits) {
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    std::size_t size = text.size();
    for (const Edit& e : edits) {
        size -= e.end - e.begin;
        for (auto w : e.with) size += w.size();
    }
    std::string out;
    out.reserve(size);
    std::size_t at = 0;
    for (const Edit& e : edits) {
        out.append(text.substr(at, e.begin - at));
        for (auto w : e.with) out.append(w);
        at = std::max(at, e.end);
    }
    out.append(text.substr(at));
    return out;
}

// The edit that gives the member `key` the value `value`: in place of its
// value, or as a new member at the end of the object. `added` counts the
// members added at the end by the edits before it.
Edit memberEdit(const Layout& l, std::string_view quotedKey, std::string_view key,
                std::vector<std::string_view> value, int& added) {
    // Of several members with this key the last is changed, just as layout() takes the last
    // "students".
    if (const json::MemberSpan* m = json::lastMember(l.members, key))
        return {m->value.begin, m->value.end, std::move(value)};
    std::size_t at = l.members.empty() ? l.open + 1 : l.members.back().value.end;
    std::vector<std::string_view> with;
    // In "{}" the first added member gets no comma and the second does: adding "students" and then
    // "cur" gives {"students":[...],"cur":"a"}. When the object has members already, the comma is
    // due anyway and `added` stays as it is.
    if (!l.members.empty() || added++ > 0) with.push_back(",");
    with.push_back(quotedKey);
    with.push_back(":");
    with.insert(with.end(), value.begin(), value.end());
    return {at, at, std::move(with)};
}

}  // namespace

std::optional<Layout> layout(std::string_view text) {
    Layout l;
    l.open = json::valueStart(text);
    auto members = json::objectMembers(text, l.open);
    if (!members) return std::nullopt;
    l.members = std::move(*members);
    // Backwards, so the last of several "students" wins. The index is signed: an object without
    // members starts at -1 and skips the loop.
    for (int i = static_cast<int>(l.members.size()) - 1; i >= 0; --i)
        if (l.members[i].key == "students") {
            l.students = i;
            break;
        }
    if (l.students < 0) return l;
    json::Span list = l.members[l.students].value;
    if (text[list.begin] != '[') return l;
    // One pass over the plans: an object is taken member by member (its id
    // among them), anything else skipped whole.
    std::size_t i = json::afterSpace(text, list.begin + 1);
    // list.end lies one past the "]", so an empty array skips the loop below.
    if (i < list.end && text[i] == ']') i = list.end;
    while (i < list.end) {
        PlanSpan p;
        std::size_t end = 0;
        if (text[i] == '{') {
            auto pm = json::objectMembers(text, i, &end);
            if (!pm) return std::nullopt;
            if (const json::MemberSpan* id = json::lastMember(*pm, "id"))
                if (text[id->value.begin] == '"') p.id = json::stringAt(text, id->value.begin);
        } else {
            // An element that is no object still gets its place in `plans`, without an id: no
            // search matches it, but dropPlan() needs its span to take out the right comma.
            auto e = json::skipValue(text, i);
            if (!e) return std::nullopt;
            end = *e;
        }
        p.span = {i, end};
        l.plans.push_back(std::move(p));
        i = json::afterSpace(text, end);
        if (i < list.end && text[i] == ',')
            i = json::afterSpace(text, i + 1);
        else if (i + 1 == list.end && text[i] == ']')
            break;
        else
            return std::nullopt;
    }
    // Set last: true means the whole list was scanned. The early returns above leave it false with
    // `plans` empty.
    l.studentsIsArray = true;
    return l;
}

std::optional<std::string> putPlan(std::string_view text, std::string_view plan,
                                   std::string_view id, std::optional<std::string_view> cur) {
    if (text.empty()) {
        // `plan` and `cur` go in as they are, so both must be JSON already, `cur` with its quotes.
        std::string out = "{\"v\":1,\"students\":[";
        out += plan;
        out += "]";
        if (cur) (out += ",\"cur\":") += *cur;
        return out + "}";
    }
    auto l = layout(text);
    if (!l) return std::nullopt;
    std::vector<Edit> edits;
    int added = 0;
    auto same = std::find_if(l->plans.begin(), l->plans.end(),
                             [&](const PlanSpan& p) { return p.id && *p.id == id; });
    if (same != l->plans.end()) {
        edits.push_back({same->span.begin, same->span.end, {plan}});
    } else if (l->studentsIsArray) {
        json::Span list = l->members[l->students].value;
        // A new plan goes first, where the window lists new plans.
        if (l->plans.empty())
            edits.push_back({list.begin + 1, list.begin + 1, {plan}});
        else
            edits.push_back({l->plans.front().span.begin, l->plans.front().span.begin, {plan, ","}});
    } else {
        // "students" is missing or no array: "students":null becomes "students":[plan].
        edits.push_back(memberEdit(*l, "\"students\"", "students", {"[", plan, "]"}, added));
    }
    if (cur) edits.push_back(memberEdit(*l, "\"cur\"", "cur", {*cur}, added));
    return apply(text, std::move(edits));
}

std::optional<std::string> dropPlan(std::string_view text, std::string_view id,
                                    std::optional<std::string_view> cur, bool& removed) {
    removed = false;
    // No document stays no document: the answer is an empty text, not nothing, and `cur` is not
    // stored.
    if (text.empty()) return std::string();
    auto l = layout(text);
    if (!l) return std::nullopt;
    std::vector<Edit> edits;
    int added = 0;
    auto& plans = l->plans;
    auto same = std::find_if(plans.begin(), plans.end(),
                             [&](const PlanSpan& p) { return p.id && *p.id == id; });
    if (same != plans.end()) {
        // From [a, b, c], dropping b removes ", b" and leaves [a, c]; dropping a removes "a, " and
        // leaves [b, c].
        std::size_t i = static_cast<std::size_t>(same - plans.begin());
        // With the comma before it, or after it when it is the first.
        if (i > 0)
            edits.push_back({plans[i - 1].span.end, plans[i].span.end, {}});
        else if (plans.size() > 1)
            edits.push_back({plans[0].span.begin, plans[1].span.begin, {}});
        else
            edits.push_back({plans[0].span.begin, plans[0].span.end, {}});
        removed = true;
    }
    // Set even when no plan had the id.
    if (cur) edits.push_back(memberEdit(*l, "\"cur\"", "cur", {*cur}, added));
    return apply(text, std::move(edits));
}

std::optional<std::string> putMember(std::string_view text, std::string_view key,
                                     std::string_view value) {
    // Kept in a variable because the edit holds a view of it until apply() is done.
    std::string quoted = json::quote(key);
    if (text.empty()) return "{\"v\":1,\"students\":[]," + quoted + ":" + std::string(value) + "}";
    auto l = layout(text);
    if (!l) return std::nullopt;
    int added = 0;
    return apply(text, {memberEdit(*l, quoted, key, {value}, added)});
}

}  // namespace pravik::server::data
