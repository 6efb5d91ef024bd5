// Unit tests of the print-job table on a clock of the test's own: a job
// lives until the first add more than 2 hours after it was made.
#include <gtest/gtest.h>

#include <chrono>

#include "server/jobs.hpp"

using namespace pravik::server;
using namespace std::chrono_literals;

TEST(Jobs, LiveUntilTheFirstAddPastTwoHours) {
    JobTable::Clock::time_point now{};
    JobTable table([&] { return now; });
    std::string a = table.add(std::string(R"({"student":1})"), std::vector<std::string>{"p"});
    ASSERT_EQ(a.size(), 20u);

    now += 2h;  // exactly 2 hours is not more than 2 hours
    std::string b = table.add(std::nullopt, std::nullopt);
    ASSERT_TRUE(table.get(a));
    EXPECT_EQ(table.get(a)->data, R"({"student":1})");
    EXPECT_EQ(table.get(a)->parts, std::vector<std::string>{"p"});

    now += 1s;  // a is now past its time; reading neither removes nor ages it
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(table.get(a)) << "read " << i;

    std::string c = table.add(std::nullopt, std::nullopt);
    EXPECT_FALSE(table.get(a)) << "the next add removes it";
    EXPECT_TRUE(table.get(b));
    EXPECT_TRUE(table.get(c));
    EXPECT_FALSE(table.get(b)->data);
    EXPECT_FALSE(table.get(b)->parts);

    now += 2h + 1s;
    table.add(std::nullopt, std::nullopt);
    EXPECT_FALSE(table.get(b));
    EXPECT_FALSE(table.get(c));
    EXPECT_FALSE(table.get("0123456789abcdef0123"));
}
