#include "server/jobs.hpp"

#include <map>
#include <mutex>

#include "app/identity.hpp"
#include "server/front_door.hpp"
#include "server/page.hpp"
#include "util/random.hpp"

namespace pravik::server {

namespace {
std::mutex g_jobMu;
std::map<std::string, Job> g_jobs;
constexpr auto kJobLife = std::chrono::hours(2);
}  // namespace

std::string addJob(std::optional<std::string> data, std::optional<std::vector<std::string>> parts) {
    std::lock_guard lock(g_jobMu);
    auto now = std::chrono::steady_clock::now();
    std::erase_if(g_jobs, [&](const auto& kv) { return now - kv.second.made > kJobLife; });
    std::string id = newID();
    g_jobs[id] = Job{std::move(data), std::move(parts), now};
    return id;
}

std::optional<Job> getJob(const std::string& id) {
    std::lock_guard lock(g_jobMu);
    auto it = g_jobs.find(id);
    if (it == g_jobs.end()) return std::nullopt;
    return it->second;
}

void ageJobs(std::chrono::seconds by) {
    std::lock_guard lock(g_jobMu);
    for (auto& [id, job] : g_jobs) job.made -= by;
}

Response kitRoute(Request& req) {
    auto job = getJob(req.queryValue("job"));
    if (!job) return refuse(404, "החלון הזה כבר לא פעיל. אפשר לפתוח אותו שוב מהתוכנה.");
    return page(fillPage(app().kitHTML, job->data, job->parts));
}

}  // namespace pravik::server
