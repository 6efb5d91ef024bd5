// The quoting of a Windows command line: every argument comes back whole,
// whatever blanks, quotation marks and backslashes it holds. Each row gives
// the exact text; on Windows the system's own splitter reads every row back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line.hpp"

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "platform/wide.hpp"
#endif

using pravik::platform::commandLine;
using pravik::platform::quoteArgument;

namespace {

struct Row {
    std::string arg, quoted;
} kRows[] = {
    {"--no-first-run", "--no-first-run"},
    {"", "\"\""},
    {"a b", "\"a b\""},
    {"a\tb", "\"a\tb\""},
    {"a\nb", "\"a\nb\""},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"\"", "\"\\\"\""},
    {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},  // the closing mark keeps its meaning
    {"C:\\dir\\file", "C:\\dir\\file"},                    // backslashes alone are literal
    {"a\\\\\"b c", "\"a\\\\\\\\\\\"b c\""},                // 2 backslashes before a quote: 5
    {"\\\\server\\share\\x y\\", "\"\\\\server\\share\\x y\\\\\""},
    {"--print-to-pdf=C:\\Users\\דנה\\מסמכים\\תח\"י.pdf",
     "\"--print-to-pdf=C:\\Users\\דנה\\מסמכים\\תח\\\"י.pdf\""},
    {"--app=http://127.0.0.1:1/kit?auto=1&job=ab", "--app=http://127.0.0.1:1/kit?auto=1&job=ab"},
    {"trailing\\", "trailing\\"},
    {"trailing \\\\", "\"trailing \\\\\\\\\""},
};

TEST(CommandLine, QuotesEachArgument) {
    for (const auto& r : kRows) EXPECT_EQ(quoteArgument(r.arg), r.quoted) << r.arg;
    EXPECT_EQ(commandLine("C:\\Program Files\\x\\x.exe", {"a b", "c"}),
              "\"C:\\Program Files\\x\\x.exe\" \"a b\" c");
}

#ifdef _WIN32
TEST(CommandLine, TheSystemSplitsItBack) {
    std::vector<std::string> args;
    for (const auto& r : kRows) args.push_back(r.arg);
    std::wstring line = pravik::platform::widen(commandLine("C:\\Program Files\\p.exe", args));
    int n = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &n);
    ASSERT_NE(argv, nullptr);
    ASSERT_EQ(n, static_cast<int>(args.size()) + 1);
    EXPECT_EQ(pravik::platform::narrow(argv[0]), "C:\\Program Files\\p.exe");
    for (int i = 1; i < n; ++i) EXPECT_EQ(pravik::platform::narrow(argv[i]), args[i - 1]) << i;
    LocalFree(argv);
}
#endif

}  // namespace
