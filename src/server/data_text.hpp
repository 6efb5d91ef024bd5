// The plan data as its stored text. The server finds a plan by the id at the
// top level of the document's "students" (a scan of the JSON, never a search
// of the text) and changes the document by splicing new bytes in where the
// old ones lay: every other byte stays exactly as stored, and no other plan
// is read into a value or written out again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json_scan.hpp"

namespace pravik::server::data {

// One element of "students": its bytes and its id when it is an object with
// a string "id".
struct PlanSpan {
    json::Span span;
    std::optional<std::string> id;
};

// Where the parts of a stored document lie.
struct Layout {
    std::size_t open = 0;                  // the "{" of the document
    std::vector<json::MemberSpan> members;  // its top-level members, in order
    int students = -1;                      // the member the reader takes as "students"
    bool studentsIsArray = false;
    std::vector<PlanSpan> plans;  // its elements, when it is an array
};

// The layout of a document whose value is an object; nothing otherwise.
std::optional<Layout> layout(std::string_view text);

// The text of the document with `plan` in place of the first plan whose id
// is `id`, or before the first plan when none has it, and with the member
// "cur" set to `cur` (a JSON string) when given. An empty `text` is no
// document yet: a new one holds the plan alone. Nothing when `text` is not
// an object.
std::optional<std::string> putPlan(std::string_view text, std::string_view plan,
                                   std::string_view id, std::optional<std::string_view> cur);

// The text without the first plan whose id is `id`, "cur" set when given;
// `removed` tells whether there was such a plan.
std::optional<std::string> dropPlan(std::string_view text, std::string_view id,
                                    std::optional<std::string_view> cur, bool& removed);

// The text with the top-level member `key` (its last occurrence) holding
// `value`, added at the end when missing.
std::optional<std::string> putMember(std::string_view text, std::string_view key,
                                     std::string_view value);

}  // namespace pravik::server::data
