// The cores one run of the program may keep busy, shared by everything that starts threads for
// work: files decoded side by side and a file's channel search take their threads from here, so
// that --jobs N bounds them all together.
#pragma once

namespace orvane {

class CpuBudget {
  public:
    // The process's budget; all the processor's cores until Set says otherwise.
    static CpuBudget& Global();

    // The cores in all (1 or more).
    void Set(int cores);
    int Cores() const;
    // Takes up to `wanted` cores beyond those already in use, without waiting; returns how many
    // it took (0 when all are busy).
    int TryTake(int wanted);
    // Takes one core, waiting for one to be free.
    void Take();
    void Give(int cores);

  private:
    CpuBudget();
    struct State;
    State* state_;
};

// One core held for a scope.
class CpuCore {
  public:
    CpuCore() { CpuBudget::Global().Take(); }
    ~CpuCore() { CpuBudget::Global().Give(1); }
    CpuCore(const CpuCore&) = delete;
    CpuCore& operator=(const CpuCore&) = delete;
};

}  // namespace orvane
