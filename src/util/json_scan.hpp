// A scan of JSON text that finds where values lie without building them:
// the members of an object and the elements of an array as byte ranges of
// the text, so that one of them can be replaced and every other byte stays
// as it is. Meant for text already known to be valid JSON; on text that is
// not, it never reads out of range and answers nothing. It keeps no stack:
// nesting of any depth costs no memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pravik::json {

// A range of bytes [begin, end) of a text.
struct Span {
    std::size_t begin = 0, end = 0;
    std::string_view of(std::string_view text) const { return text.substr(begin, end - begin); }
};

// The offset of the first value of the text: after a leading byte-order
// mark and white space.
std::size_t valueStart(std::string_view text);

// The offset of the first byte at or after `at` that is not JSON white space.
std::size_t afterSpace(std::string_view text, std::size_t at);

// One past the last byte of the value that begins at `at`.
std::optional<std::size_t> skipValue(std::string_view text, std::size_t at);

// The decoded text of the string literal that begins at `at` (a lone
// surrogate escape as U+FFFD); `end`, when given, gets one past its closing quote.
std::optional<std::string> stringAt(std::string_view text, std::size_t at,
                                    std::size_t* end = nullptr);

struct MemberSpan {
    std::string key;  // decoded
    Span name;        // the key's literal, quotes included
    Span value;
};

// The members, in order, of the object whose "{" is at `at`; `end`, when
// given, gets one past its "}".
std::optional<std::vector<MemberSpan>> objectMembers(std::string_view text, std::size_t at,
                                                     std::size_t* end = nullptr);

// The elements, in order, of the array whose "[" is at `at`.
std::optional<std::vector<Span>> arrayElements(std::string_view text, std::size_t at);

// The last member of the list with that key (the one a reader of the text
// takes when a key is repeated), or nullptr.
const MemberSpan* lastMember(const std::vector<MemberSpan>& members, std::string_view key);

}  // namespace pravik::json
