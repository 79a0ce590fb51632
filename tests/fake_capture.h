// A capture backend with no audio server: a device list set by the test and buffers that the
// test fills by hand.
#pragma once

#include "capture_backend.h"
#include "capture_stream.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test {

// A single FakeBackendState ties the doubles together: the backend owns it, and the devices and
// buffers made from it hold references, so a test can set failures there and reach the live buffer
// through it. Control runs from backend to device to buffer, and the buffer hands locking,
// positions and notifications to a real CircularCaptureBuffer. The host double records what it is
// asked to do instead of acting on it. The backend must outlive its devices and buffers, since
// even a buffer's destructor uses the state.
struct FakeCaptureBuffer;

// The flags are read at each call, so a test may change them while a buffer is live.
struct FakeBackendState {
    std::vector<DeviceEntry> devices;
    bool refuseDevice = false;
    bool refuseFormat = false;
    // Changes only the size GetCaps reports, not the ring: 4096 bytes with -96 here reads as 4000.
    int capsBytesDelta = 0;  // a driver that rounds the buffer
    bool capsFails = false;
    bool startFails = false;
    bool stopFails = false;
    std::vector<std::string> opened;      // "id@rate" of every buffer created
    // Null while no buffer exists; otherwise set by the constructor of the newest one.
    FakeCaptureBuffer* buffer = nullptr;  // the live one
};

struct FakeCaptureBuffer final : CaptureBufferObject {
    FakeBackendState& state;
    CircularCaptureBuffer ring;
    bool running = false;
    bool lost = false;
    bool recovered = false;

    FakeCaptureBuffer(FakeBackendState& s, std::uint32_t bytes) : state(s), ring(bytes) {
        state.buffer = this;
    }
    ~FakeCaptureBuffer() override {
        if (state.buffer == this) {
            state.buffer = nullptr;
        }
    }
    bool GetCaps(std::uint32_t& bytes) override {
        bytes = ring.Size() + static_cast<std::uint32_t>(state.capsBytesDelta);
        return !state.capsFails;
    }
    void SetNotificationPositions(
        const std::array<CircularCaptureBuffer::Notification, 4>& points) override {
        ring.SetNotificationPositions(points);
    }
    bool Start() override {
        if (state.startFails) {
            return false;
        }
        running = true;
        return true;
    }
    bool Stop() override {
        if (state.stopFails) {
            return false;
        }
        running = false;
        return true;
    }
    bool TakeDeviceLost() override { return std::exchange(lost, false); }
    bool TakeDeviceRecovered() override { return std::exchange(recovered, false); }
    // What the test says the conditioning saw (none: nothing).
    std::optional<SignalSurvey> survey;
    std::optional<SignalSurvey> Survey() const override { return survey; }
    void BeginNotification(long index) override { ring.BeginNotification(index); }
    void EndNotification() override { ring.EndNotification(); }
    bool GetCurrentPosition(std::uint32_t& p) override { return ring.GetCurrentPosition(p); }
    bool Lock(std::uint32_t o, std::uint32_t n, Region& a, Region& b) override {
        return ring.Lock(o, n, a, b);
    }
    bool Unlock(const Region& a, const Region& b) override { return ring.Unlock(a, b); }
    bool LockInput(std::uint32_t o, std::uint32_t n, Region& a, Region& b) override {
        return ring.LockInput(o, n, a, b);
    }
    bool TakeInputLevel(InputLevel& level) override { return ring.TakeInputLevel(level); }
    int ConditioningLatency() const override { return ring.ConditioningLatency(); }
};

struct FakeCaptureDevice final : CaptureDeviceObject {
    FakeBackendState& state;
    std::string id;
    FakeCaptureDevice(FakeBackendState& s, std::string i) : state(s), id(std::move(i)) {}
    std::unique_ptr<CaptureBufferObject> CreateCaptureBuffer(int rate, std::uint32_t bytes,
                                                             const SliceThresholdLink&) override {
        if (state.refuseFormat) {
            return nullptr;
        }
        // Logged after the format check, so a refused format leaves no entry.
        state.opened.push_back(id + "@" + std::to_string(rate));
        return std::make_unique<FakeCaptureBuffer>(state, bytes);
    }
};

struct FakeCaptureBackend final : CaptureBackend {
    FakeBackendState state;
    std::vector<DeviceEntry> ListDevices() override { return state.devices; }
    std::unique_ptr<CaptureDeviceObject> CreateDevice(const std::string& id) override {
        if (state.refuseDevice) {
            return nullptr;
        }
        return std::make_unique<FakeCaptureDevice>(state, id);
    }
};

// Collects the posted notifications; the test delivers them, as the UI thread's queue would.
struct FakeCaptureHost final : CaptureHost {
    // Guards posted alone; the timer log and the refresh count are accessed without it.
    std::mutex mutex;
    std::deque<long> posted;
    std::vector<std::string> timerLog;  // "start 1/500", "stop 2"
    int menuRefreshes = 0;

    void PostCapture(long index) override {
        std::lock_guard lock(mutex);
        posted.push_back(index);
    }
    void StartTimer(int id, int ms) override {
        timerLog.push_back("start " + std::to_string(id) + "/" + std::to_string(ms));
    }
    void StopTimer(int id) override { timerLog.push_back("stop " + std::to_string(id)); }
    void RefreshMenuState() override { ++menuRefreshes; }
    std::size_t PostedCount() {
        std::lock_guard lock(mutex);
        return posted.size();
    }
    std::deque<long> Take() {
        std::lock_guard lock(mutex);
        // Leaves an empty queue behind, so the caller delivers without holding the lock and
        // anything posted meanwhile waits for the next Take.
        return std::exchange(posted, {});
    }
};

}  // namespace orvane::test
