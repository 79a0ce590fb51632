// Files worked on side by side: each input on one of `jobs` threads (each holding a core of the
// run's budget while it works), its results handed back on the calling thread in input order,
// so that the output reads as a run of one file after another would. On a terminal, the progress
// on standard error: files done of all, MB/s, time left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvane {

struct JobResult {
    std::string out;  // for standard output
    std::string err;  // for standard error
    int status = 0;
};

void RunJobs(std::size_t count, int jobs, const std::function<JobResult(std::size_t)>& work,
             const std::function<void(std::size_t, JobResult&)>& deliver,
             const std::function<std::int64_t(std::size_t)>& bytesOf);

}  // namespace orvane
