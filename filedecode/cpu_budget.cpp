#include "cpu_budget.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orvane {

struct CpuBudget::State {
    std::mutex mutex;
    std::condition_variable freed;
    int cores = 1;
    int used = 0;
};

CpuBudget& CpuBudget::Global() {
    static CpuBudget budget;
    return budget;
}

CpuBudget::CpuBudget() : state_(new State) {
    state_->cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void CpuBudget::Set(int cores) {
    std::lock_guard lock(state_->mutex);
    state_->cores = std::max(1, cores);
    state_->freed.notify_all();
}

int CpuBudget::Cores() const {
    std::lock_guard lock(state_->mutex);
    return state_->cores;
}

int CpuBudget::TryTake(int wanted) {
    std::lock_guard lock(state_->mutex);
    const int taken = std::clamp(state_->cores - state_->used, 0, std::max(0, wanted));
    state_->used += taken;
    return taken;
}

void CpuBudget::Take() {
    std::unique_lock lock(state_->mutex);
    state_->freed.wait(lock, [this] { return state_->used < state_->cores; });
    ++state_->used;
}

void CpuBudget::Give(int cores) {
    {
        std::lock_guard lock(state_->mutex);
        state_->used = std::max(0, state_->used - cores);
    }
    state_->freed.notify_all();
}

}  // namespace orvane
