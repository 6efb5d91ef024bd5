/*
 * Turns a program and its argument list into one Windows command line, with commandLine passing
 * each argument, but not the program, through quoteArgument.
 */
#include "platform/command_line.hpp"

namespace pravik::platform {

std::string quoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quotation mark follows them.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(2 * backslashes, '\\');  // before the closing mark
    out.push_back('"');
    return out;
}

std::string commandLine(const std::string& program, const std::vector<std::string>& args) {
    std::string line = "\"" + program + "\"";
    for (const auto& a : args) {
        line.push_back(' ');
        line += quoteArgument(a);
    }
    return line;
}

}  // namespace pravik::platform
