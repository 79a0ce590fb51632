#include "file_jobs.h"

#include "cpu_budget.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace orvane {

namespace {

// "files 12 of 40, 85.3 MB/s, 0:12 left", redrawn at most four times a second.
class JobProgress {
  public:
    JobProgress(std::size_t count, std::int64_t totalBytes)
        : count_(count),
          total_(totalBytes),
          shown_(isatty(2) != 0 && count > 1),
          start_(std::chrono::steady_clock::now()) {}
    ~JobProgress() { Clear(); }
    // Takes the line away before something else is printed.
    void Clear() {
        if (drawn_) {
            std::fprintf(stderr, "\r\033[K");
            std::fflush(stderr);
            drawn_ = false;
        }
    }
    void Done(std::size_t files, std::int64_t bytes) {
        const auto now = std::chrono::steady_clock::now();
        if (!shown_ || now - last_ < std::chrono::milliseconds(250)) {
            return;
        }
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
        const double left = rate > 0 ? static_cast<double>(total_ - bytes) / rate : 0;
        const long s = static_cast<long>(left + 0.5);
        std::fprintf(stderr, "\r\033[Kfiles %zu of %zu, %.1f MB/s, %ld:%02ld left", files, count_,
                     rate / 1e6, s / 60, s % 60);
        std::fflush(stderr);
        drawn_ = true;
    }

  private:
    std::size_t count_;
    std::int64_t total_;
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace

void RunJobs(std::size_t count, int jobs, const std::function<JobResult(std::size_t)>& work,
             const std::function<void(std::size_t, JobResult&)>& deliver,
             const std::function<std::int64_t(std::size_t)>& bytesOf) {
    std::vector<std::int64_t> bytes(count);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += bytes[i] = bytesOf(i);
    }
    JobProgress progress(count, total);
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::optional<JobResult>> results(count);
    std::atomic<std::size_t> next{0};
    std::size_t finished = 0;
    std::int64_t bytesDone = 0;
    const auto worker = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= count) {
                return;
            }
            JobResult r;
            {
                const CpuCore core;
                r = work(i);
            }
            std::lock_guard lock(mutex);
            results[i] = std::move(r);
            ++finished;
            bytesDone += bytes[i];
            ready.notify_all();
        }
    };
    const std::size_t threads =
        std::min<std::size_t>(count, static_cast<std::size_t>(std::max(1, jobs)));
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t) {
        pool.emplace_back(worker);
    }
    for (std::size_t i = 0; i < count; ++i) {
        JobResult r;
        {
            std::unique_lock lock(mutex);
            while (!results[i]) {
                ready.wait_for(lock, std::chrono::milliseconds(250));
                progress.Done(finished, bytesDone);
            }
            r = std::move(*results[i]);
            results[i].reset();
        }
        if (!r.out.empty() || !r.err.empty()) {
            progress.Clear();
        }
        deliver(i, r);
        {
            std::lock_guard lock(mutex);
            progress.Done(finished, bytesDone);
        }
    }
    for (std::thread& t : pool) {
        t.join();
    }
}

}  // namespace orvane
