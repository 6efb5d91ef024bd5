// UTF-8 and UTF-16 on Windows: every text the program holds is UTF-8, every
// text the system is given or gives back is UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace pravik::platform {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// An environment setting as UTF-8 (the user's name may be in Hebrew); empty
// when unset.
std::string envText(const wchar_t* name);

// The system's message for an error code, in English and in lower case; the
// common file errors in the words of the POSIX systems ("file exists").
std::string systemMessage(unsigned long code);

}  // namespace pravik::platform
