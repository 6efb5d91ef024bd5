// Print jobs: the plan a print page shows waits here under a random id, so
// the page's address carries only the id.
#pragma once

#include <chrono>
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

std::string addJob(std::optional<std::string> data, std::optional<std::vector<std::string>> parts);
std::optional<Job> getJob(const std::string& id);

// Test hook: ages every stored job by the given amount.
void ageJobs(std::chrono::seconds by);

Response kitRoute(Request& req);

}  // namespace pravik::server
