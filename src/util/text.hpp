// Small text helpers shared across the program: ASCII case, decimal and
// hexadecimal digits, numbers from the environment and white space as
// Unicode defines it.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pravik::text {

// ASCII letters only; every other byte, UTF-8 included, stays as it is.
char lowerAscii(char c);
std::string lowerAscii(std::string_view s);
// Whether `s` equals `lower` (already in lower case) without regard to ASCII case.
bool equalsLowerAscii(std::string_view s, std::string_view lower);

bool isDigit(char c);
// The value of a hexadecimal digit in either case, or -1.
int hexValue(char c);
// Lower-case hexadecimal of the bytes, high half first.
std::string hexLower(const unsigned char* bytes, std::size_t n);

// How much of an environment setting must be the number.
enum class Digits {
    Leading,  // the leading number counts; whatever follows is ignored
    Whole,    // the whole setting must be the number
};
// The decimal number in an environment setting (leading white space and a
// sign allowed); nothing when the setting is unset, empty or not a number
// by the rule.
std::optional<long> envNumber(const char* name, Digits rule);
// A time limit from the environment: its leading number, when above zero,
// in milliseconds; else `fallback`.
std::chrono::milliseconds envMilliseconds(const char* name, std::chrono::milliseconds fallback);

bool isUnicodeSpace(char32_t c);
// The length in bytes of the white-space character that begins (ends) `s`, or 0.
std::size_t spaceAt(std::string_view s);
std::size_t spaceBefore(std::string_view s);
// `s` without white space at either end.
std::string_view trimSpace(std::string_view s);

}  // namespace pravik::text
