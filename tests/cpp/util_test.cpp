// Unit tests of the shared helpers whose rules callers depend on exactly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "util/text.hpp"

using namespace pravik;

TEST(Text, EnvNumberRules) {
    using text::Digits;
    struct Row {
        const char* value;  // nullptr: unset
        std::optional<long> leading, whole;
        long ms;  // a time limit with the fallback 99
    } rows[] = {
        {nullptr, std::nullopt, std::nullopt, 99},
        {"", std::nullopt, std::nullopt, 99},
        {"8080", 8080, 8080, 8080},
        {" 8080", 8080, 8080, 8080},  // leading white space is allowed by both
        {"+7", 7, 7, 7},
        {"-5", -5, -5, 99},  // a sign is read; callers refuse what is out of range
        {"0", 0, 0, 99},
        {"1500ms", 1500, std::nullopt, 1500},
        {"8080 ", 8080, std::nullopt, 8080},
        {"x1", std::nullopt, std::nullopt, 99},
        {" ", std::nullopt, std::nullopt, 99},
    };
    for (const auto& r : rows) {
        if (r.value)
            setenv("PRAVIK_TEST_NUMBER", r.value, 1);
        else
            unsetenv("PRAVIK_TEST_NUMBER");
        const char* shown = r.value ? r.value : "(unset)";
        EXPECT_EQ(text::envNumber("PRAVIK_TEST_NUMBER", Digits::Leading), r.leading) << shown;
        EXPECT_EQ(text::envNumber("PRAVIK_TEST_NUMBER", Digits::Whole), r.whole) << shown;
        EXPECT_EQ(
            text::envMilliseconds("PRAVIK_TEST_NUMBER", std::chrono::milliseconds(99)).count(),
            r.ms)
            << shown;
    }
    unsetenv("PRAVIK_TEST_NUMBER");
}

TEST(Text, UnicodeSpaceTrim) {
    // U+00A0, U+2003 and U+3000 are white space; U+200B (zero width) is not.
    EXPECT_EQ(text::trimSpace("\xC2\xA0 a b\xE2\x80\x83\t\xE3\x80\x80"), "a b");
    EXPECT_EQ(text::trimSpace("\xE2\x80\x8B"
                              "a"),
              "\xE2\x80\x8B"
              "a");
    EXPECT_EQ(text::trimSpace("a\xC2"), "a\xC2");  // a cut sequence is not white space
    EXPECT_EQ(text::trimSpace(" \n "), "");
}
