/*
 * Holds print jobs in one process-wide map behind a mutex and serves the page that shows them.
 * addJob and getJob forward to that table. kitRoute looks a job up by the "job" query value and
 * fills the kit page with its data and parts, or answers 404 when the id was not found.
 */
#include "server/jobs.hpp"

#include "app/identity.hpp"
#include "server/front_door.hpp"
#include "server/page.hpp"
#include "util/random.hpp"

namespace pravik::server {

namespace {

constexpr auto kJobLife = std::chrono::hours(2);

JobTable& processJobs() {
    static JobTable table;
    return table;
}

}  // namespace

JobTable::JobTable(std::function<Clock::time_point()> now) : now_(std::move(now)) {}

std::string JobTable::add(std::optional<std::string> data,
                          std::optional<std::vector<std::string>> parts) {
    std::lock_guard lock(mu_);
    auto now = now_();
    std::erase_if(jobs_, [&](const auto& kv) { return now - kv.second.made > kJobLife; });
    std::string id = newID();
    jobs_[id] = Job{std::move(data), std::move(parts), now};
    return id;
}

std::optional<Job> JobTable::get(const std::string& id) const {
    std::lock_guard lock(mu_);
    auto it = jobs_.find(id);
    if (it == jobs_.end()) return std::nullopt;
    // Copied out under the lock, so the caller's job stays valid when a later add erases the
    // entry.
    return it->second;
}

std::string addJob(std::optional<std::string> data, std::optional<std::vector<std::string>> parts) {
    return processJobs().add(std::move(data), std::move(parts));
}

std::optional<Job> getJob(const std::string& id) {
    return processJobs().get(id);
}

Response kitRoute(Request& req) {
    auto job = getJob(req.queryValue("job"));
    if (!job) return refuse(404, "החלון הזה כבר לא פעיל. אפשר לפתוח אותו שוב מהתוכנה.");
    return page(fillPage(app().kitHTML, job->data, job->parts));
}

}  // namespace pravik::server
