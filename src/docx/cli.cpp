// pravik-docx: reads a document model (JSON) on standard input and writes the
// Word package to standard output. Used by the document tests and benchmarks.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "docx/docx.hpp"

int main() {
    std::ios::sync_with_stdio(false);
    std::string model((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    auto bytes = pravik::docx::buildFromJSON(model);
    if (!bytes) {
        std::cerr << "pravik-docx: " << bytes.error() << '\n';
        return 1;
    }
    std::cout.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    std::cout.flush();
    return std::cout ? 0 : 1;
}
