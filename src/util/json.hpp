// JSON helpers on RapidJSON and simdjson: finding the exact bytes of the
// first value of a body, checking stored values and making them compact in
// place, decoding the top-level members of a request object, writing answers.
//
// Every JSON text the program reads (request bodies, stored files, the site's
// files) may begin with a UTF-8 byte-order mark, which is dropped: it is not
// part of the value and never stored. A mark anywhere else is not JSON.
// Numbers are valid as written, also beyond the range of a double (1e400):
// what the page stores is kept byte for byte, whatever its numbers.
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

// `s` without the UTF-8 byte-order mark it may begin with.
std::string_view dropBom(std::string_view s);

// The exact bytes of the first JSON value of `text` (a leading byte-order
// mark and white space skipped); nothing when that value is missing,
// malformed or not valid UTF-8. What follows the value is not looked at.
std::optional<std::string_view> firstValue(std::string_view text);

// A page's JSON.stringify writes a lone surrogate (a text cut inside an
// emoji by the UTF-16 limits) as its escape, which is valid JSON but which
// RapidJSON refuses. The copy has each such escape as "\\ufffd", of the same
// length, so offsets stay the same; nothing when there is none.
std::optional<std::string> mendLoneSurrogates(std::string_view text);

// Whether `text` is exactly one valid JSON value and nothing else: the fast
// validator's verdict, and the reader's for what the fast one does not take
// (deep nesting, lone surrogate escapes, numbers beyond a double).
bool isWholeValue(std::string_view text);

// Whether `text` is exactly one valid JSON value, with white space around it allowed.
bool isValid(std::string_view text);

// Room that a text should have after its end in its string's capacity, so
// that compactValue checks it where it lies instead of in a copy.
constexpr std::size_t kSpare = 64;

// Checks that `buf` from `from` to its end is one JSON value (white space
// around it and a leading byte-order mark allowed) and leaves it there in
// compact form: without the mark and without white space outside strings.
// Text that is already compact (as every save of the page) is only read.
// False, with `buf` as it was, when it is not valid.
bool compactValue(std::string& buf, std::size_t from = 0);

// The texts of a JSON array of strings, decoded (a lone surrogate escape as
// U+FFFD, as in every body); nothing when it is not such an array.
std::optional<std::vector<std::string>> stringList(std::string_view json);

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

// Compact JSON text of an object, built member by member in the order given.
class ObjectText {
  public:
    ObjectText& raw(std::string_view key, std::string_view json);  // a value already JSON
    ObjectText& text(std::string_view key, std::string_view s);    // a text, quoted
    ObjectText& number(std::string_view key, std::uintmax_t n);
    // The text so far with the key written: the caller appends the value in
    // place (a stored file read straight into the answer).
    std::string& slot(std::string_view key);
    std::string str() const;
    std::string take() &&;  // the finished text, without a copy

  private:
    void key(std::string_view k);
    std::string out_ = "{";
};

// Compact JSON text of an array of values already JSON.
std::string arrayOf(const std::vector<std::string>& values);

// {"error":message}
std::string errorObject(std::string_view message);

}  // namespace pravik::json
