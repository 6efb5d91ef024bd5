// Unit tests of the shared helpers whose rules callers depend on exactly:
// numbers from the environment and the atomic writer: its commit check, its
// temporary names and what it does with a file already at the name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "test_env.hpp"
#include "util/atomic_file.hpp"
#include "util/text.hpp"

namespace fs = std::filesystem;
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
            pravik::testing::setEnv("PRAVIK_TEST_NUMBER", r.value);
        else
            pravik::testing::unsetEnv("PRAVIK_TEST_NUMBER");
        const char* shown = r.value ? r.value : "(unset)";
        EXPECT_EQ(text::envNumber("PRAVIK_TEST_NUMBER", Digits::Leading), r.leading) << shown;
        EXPECT_EQ(text::envNumber("PRAVIK_TEST_NUMBER", Digits::Whole), r.whole) << shown;
        EXPECT_EQ(
            text::envMilliseconds("PRAVIK_TEST_NUMBER", std::chrono::milliseconds(99)).count(),
            r.ms)
            << shown;
    }
    pravik::testing::unsetEnv("PRAVIK_TEST_NUMBER");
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

class AtomicFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pravik-atomic-" + std::to_string(getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        return out;
    }

    fs::path dir;
};

TEST_F(AtomicFile, CommitDecidesTheRename) {
    fs::path file = dir / "sub" / "data.json";
    ASSERT_TRUE(files::writeFileAtomic(file, "old"));  // makes the folders
    dir = file.parent_path();

    bool asked = false;
    auto refused = files::writeFileAtomic(file, "new", [&] {
        asked = true;
        // The bytes are on disk beside the file, under a name of their own.
        auto all = names();
        EXPECT_EQ(all.size(), 2u);
        for (auto& n : all) {
            if (n == "data.json") continue;
            EXPECT_TRUE(std::regex_match(n, std::regex(R"(data\.json\.[0-9a-f]{16}\.tmp)"))) << n;
        }
        return false;
    });
    EXPECT_TRUE(asked);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().fault, Fault::NotCommitted);
    EXPECT_EQ(read(file), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"data.json"}) << "the temporary file is removed";

    ASSERT_TRUE(files::writeFileAtomic(file, "new", [] { return true; }));
    EXPECT_EQ(read(file), "new");
    EXPECT_EQ(names(), std::vector<std::string>{"data.json"});
#ifndef _WIN32  // file modes are a POSIX matter
    mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
#endif
}

TEST_F(AtomicFile, MoveIntoPlace) {
    fs::create_directories(dir);
    std::ofstream(dir / "out.pdf.part.pdf") << "pdf bytes";
    ASSERT_TRUE(files::moveIntoPlace(dir / "out.pdf.part.pdf", dir / "out.pdf"));
    EXPECT_EQ(read(dir / "out.pdf"), "pdf bytes");
    EXPECT_EQ(names(), std::vector<std::string>{"out.pdf"});

    // A folder in the way: the system's message, and the moved file is gone.
    std::ofstream(dir / "b.part") << "x";
    fs::create_directory(dir / "b");
    auto r = files::moveIntoPlace(dir / "b.part", dir / "b");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().system, "rename " + (dir / "b.part").string() + " " + (dir / "b").string() +
                                    ": is a directory");
    EXPECT_FALSE(fs::exists(dir / "b.part"));
}

TEST(AtomicFileNames, TempNames) {
    struct Row {
        const char* name;
        bool temp;
    } rows[] = {
        {"data.json.0123456789abcdef.tmp", true},
        {"x.pravik.fedcba9876543210.tmp", true},
        {"a.0123456789abcdef.tmp", true},
        {".0123456789abcdef.tmp", false},               // nothing before the ending
        {"data.json.0123456789ABCDEF.tmp", false},      // the writer's digits are lower case
        {"data.json.0123456789abcde.tmp", false},       // 15 digits
        {"data.json.0123456789abcdefg.tmp", false},     // 17 characters
        {"data.json-0123456789abcdef.tmp", false},      // no dot before the digits
        {"data.json.0123456789abcdef.tmp.pdf", false},  // not at the end
        {"data.json.tmp", false},
        {"notes.tmp", false},
    };
    for (auto& r : rows) EXPECT_EQ(files::isTempName(r.name), r.temp) << r.name;
}

// Files for the user never replace what is at their name, link or file, and
// nothing is ever written through a link.
TEST_F(AtomicFile, KeepingWhatIsThere) {
    fs::create_directories(dir);
    std::ofstream(dir / "target") << "theirs";
    std::error_code noLinks;
    fs::create_symlink(dir / "target", dir / "link.csv", noLinks);
    if (noLinks) GTEST_SKIP() << "this system makes no symbolic links here: " << noLinks.message();
    fs::create_symlink(dir / "nowhere", dir / "dangling.csv");
    std::ofstream(dir / "file.csv") << "file";
    for (const char* name : {"link.csv", "dangling.csv", "file.csv"}) {
        auto r = files::writeFileAtomic(dir / name, "ours", {}, files::Existing::Keep);
        ASSERT_FALSE(r) << name;
        EXPECT_TRUE(r.error().system.ends_with(": file exists")) << r.error().system;
    }
    EXPECT_EQ(read(dir / "target"), "theirs");
    EXPECT_EQ(read(dir / "file.csv"), "file");
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.csv"));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(names().size(), 4u) << "no temporary file is left";

    ASSERT_TRUE(files::writeFileAtomic(dir / "new.csv", "ours", {}, files::Existing::Keep));
    EXPECT_EQ(read(dir / "new.csv"), "ours");

    // A finished file is moved the same way; a link in its place is not followed.
    std::ofstream(dir / "out.pdf.part.pdf") << "pdf";
    EXPECT_FALSE(
        files::moveIntoPlace(dir / "out.pdf.part.pdf", dir / "file.csv", files::Existing::Keep));
    EXPECT_EQ(read(dir / "file.csv"), "file");
    fs::create_symlink(dir / "target", dir / "in.pdf.part.pdf");
    EXPECT_FALSE(files::moveIntoPlace(dir / "in.pdf.part.pdf", dir / "in.pdf"));
    EXPECT_FALSE(fs::exists(dir / "in.pdf"));
    EXPECT_EQ(read(dir / "target"), "theirs");
}

// A held folder: only the first holder has it alone, and it can still be
// listed by everyone meanwhile (under Wine a listing shares no delete access,
// so a hold by delete access made every listing of the folder fail).
TEST(HoldFolder, OnlyTheFirstIsAloneAndTheFolderListsThroughout) {
    fs::path dir = fs::temp_directory_path() / ("pravik-hold-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "kept.json") << "{}";
    auto listed = [&] {
        std::error_code ec;
        std::vector<std::string> out;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            out.push_back(it->path().filename().string());
        return ec ? std::vector<std::string>{"error: " + ec.message()} : out;
    };
    const std::vector<std::string> want{"kept.json"};
    int alone = 0;
    files::holdFolder(dir, [&] {
        ++alone;
        EXPECT_EQ(listed(), want) << "while alone";
    });
    EXPECT_EQ(listed(), want) << "held";
    files::holdFolder(dir, [&] { ++alone; });  // as a second copy would
    EXPECT_EQ(alone, 1);
    EXPECT_EQ(listed(), want) << "held twice";
    std::error_code ec;
    fs::remove_all(dir, ec);  // the holds last as long as the process
}
