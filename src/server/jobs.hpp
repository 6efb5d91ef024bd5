// Print jobs: the plan a print page shows waits here under a random id, so
// the page's address carries only the id.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/http.hpp"

namespace pravik::server {

struct Job {
    std::optional<std::string> data;                // the layout input, as received
    std::optional<std::vector<std::string>> parts;  // the parts list, as received
    std::chrono::steady_clock::time_point made;
};

// The table of jobs under one lock. A job lives until the first add more
// than 2 hours after it was made; reading it neither ages nor removes it.
class JobTable {
  public:
    using Clock = std::chrono::steady_clock;
    explicit JobTable(std::function<Clock::time_point()> now = Clock::now);

    std::string add(std::optional<std::string> data, std::optional<std::vector<std::string>> parts);
    std::optional<Job> get(const std::string& id) const;

  private:
    std::function<Clock::time_point()> now_;
    mutable std::mutex mu_;
    std::map<std::string, Job> jobs_;
};

// The process's table.
std::string addJob(std::optional<std::string> data, std::optional<std::vector<std::string>> parts);
std::optional<Job> getJob(const std::string& id);

Response kitRoute(Request& req);

}  // namespace pravik::server
