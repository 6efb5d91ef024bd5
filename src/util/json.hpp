// JSON helpers on RapidJSON: finding the exact bytes of the first value of a
// body, decoding the top-level members of a request object, writing answers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pravik::json {

// `s` without JSON white space (space, tab, line feed, carriage return) at either end.
std::string_view trimSpace(std::string_view s);

// The exact bytes of the first JSON value of `text` (leading white space
// skipped); nothing when that value is missing, malformed or not valid UTF-8.
// What follows the value is not looked at.
std::optional<std::string_view> firstValue(std::string_view text);

// A page's JSON.stringify writes a lone surrogate (a text cut inside an
// emoji by the UTF-16 limits) as its escape, which is valid JSON but which
// RapidJSON refuses. The copy has each such escape as "\\ufffd", of the same
// length, so offsets stay the same; nothing when there is none.
std::optional<std::string> mendLoneSurrogates(std::string_view text);

// Whether `text` is exactly one valid JSON value, by the fast validator alone
// (false may still be valid JSON that the fast validator does not take).
bool isWholeValueFast(std::string_view text);

// Whether `text` is exactly one valid JSON value, with white space around it allowed.
bool isValid(std::string_view text);

// One top-level member of a request object.
struct Member {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    std::string text;      // the decoded string, for a string
    bool flag = false;     // for a bool
    std::string_view raw;  // the member's value exactly as it stands in the body
};

// The members of the first value of the body, keyed by their lower-case name
// (request keys are matched without regard to case; a later duplicate wins).
// A first value of null gives no members; any other non-object fails.
std::optional<std::map<std::string, Member>> members(std::string_view body);

// Reads a text field: absent or null leaves `out` as it is; a wrong type fails.
bool getString(const std::map<std::string, Member>& m, const std::string& key, std::string& out);

// The JSON string literal of a text.
std::string quote(std::string_view s);

// A compact copy of valid JSON text: white space outside strings removed.
std::string compact(std::string_view validJson);

// Compact JSON text of an object, built member by member in the order given.
class ObjectText {
  public:
    ObjectText& raw(std::string_view key, std::string_view json);  // a value already JSON
    ObjectText& text(std::string_view key, std::string_view s);    // a text, quoted
    ObjectText& number(std::string_view key, std::uintmax_t n);
    std::string str() const;

  private:
    void key(std::string_view k);
    std::string out_ = "{";
};

// Compact JSON text of an array of values already JSON.
std::string arrayOf(const std::vector<std::string>& values);

// {"error":message}
std::string errorObject(std::string_view message);

}  // namespace pravik::json
