// The command line of a Windows process: one text that the started program
// splits back into its arguments by the rules of the C runtime (and of
// CommandLineToArgvW). Kept apart from the Windows layer so that the
// quoting is tested on every system.
#pragma once

#include <string>
#include <vector>

namespace pravik::platform {

// One argument as the splitter reads it back exactly: as it is when it holds
// no blank, tab, newline or quotation mark and is not empty; otherwise in
// quotation marks, with each quotation mark and the backslashes before it
// (or before the closing mark) escaped by doubling the backslashes.
std::string quoteArgument(const std::string& arg);

// The program (in quotation marks: the splitter reads the first word without
// escapes, and a path holds no quotation mark) and its quoted arguments,
// separated by single spaces.
std::string commandLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace pravik::platform
