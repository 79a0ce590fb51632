#include "capture_stream.h"

namespace orvane {

namespace {
constexpr const char* kNoDevice = "No device or Not plug-in.";
}

CaptureStream::CaptureStream(CaptureBackend& backend, LtcReader& decoder, CaptureHost& host,
                             StatusSink& status, PropertySink& properties)
    : backend_(backend), decoder_(decoder), host_(host), status_(status), properties_(properties) {}

CaptureStream::~CaptureStream() {
    AudioClose();
}

void CaptureStream::Report(bool ok, const char* operation) {
    // The result pane first, then the operation's name.
    status_.SetPaneText(1, ok ? "True" : "False");
    status_.SetPaneText(0, operation);
}

void CaptureStream::EnumerateDevices() {
    FillDeviceTables();
    if (devices_.count < 1) {
        status_.SetPaneText(0, kNoDevice);
        status_.SetPaneText(1, "Error");
        return;
    }
    OpenListedDevice();
}

void CaptureStream::OpenListedDevice() {
    // The stored slot names the n-th device; one beyond the list (or negative) takes the first.
    if (static_cast<unsigned>(deviceIndex_) >= static_cast<unsigned>(devices_.count)) {
        deviceIndex_ = 0;
    }
    AudioReopen();
}

void CaptureStream::RefreshDevices() {
    const bool open = streamOpen_.load();
    const std::string current = open && deviceIndex_ >= 0 && deviceIndex_ < devices_.count
                                    ? devices_.ids[static_cast<std::size_t>(deviceIndex_)]
                                    : std::string();
    const DeviceTables before = devices_;
    FillDeviceTables();
    const bool changed = before != devices_;
    if (open) {
        for (int slot = 0; slot < devices_.count; ++slot) {
            if (devices_.ids[static_cast<std::size_t>(slot)] == current) {
                deviceIndex_ = slot;
            }
        }
        if (changed) {
            host_.RefreshMenuState();
        }
        return;
    }
    if (!changed) {
        return;
    }
    if (devices_.count > 0) {
        OpenListedDevice();
    }
    host_.RefreshMenuState();
}

bool CaptureStream::AudioOpen() {
    streamOpen_ = false;
    const int rate = samplingRate_;
    if (deviceIndex_ < 0 || deviceIndex_ >= devices_.count) {
        return false;
    }
    device_ = backend_.CreateDevice(devices_.ids[static_cast<std::size_t>(deviceIndex_)]);
    if (!device_) {
        return false;
    }
    const auto bufferBytes = static_cast<std::uint32_t>(CaptureBufferBytes(rate));
    const std::uint32_t quarter = bufferBytes / 4;
    buffer_ = device_->CreateCaptureBuffer(rate, bufferBytes, threshold_);
    if (!buffer_) {
        return false;
    }
    std::uint32_t actual = 0;
    if (buffer_->GetCaps(actual) && actual != bufferBytes) {
        return false;  // a driver that rounds the buffer would break the notification offsets
    }
    hub_ = std::make_shared<EventHub>();
    std::array<CircularCaptureBuffer::Notification, 4> points{};
    for (std::size_t i = 0; i < 4; ++i) {
        events_[i] = std::make_unique<AutoResetEvent>(hub_);
        // The middle of each quarter: 750, 2250, 3750, 5250 at 48000 Hz.
        points[i] = {static_cast<std::uint32_t>((2 * i + 1) * quarter / 2), events_[i].get()};
    }
    buffer_->SetNotificationPositions(points);

    {
        std::lock_guard lock(pauseMutex_);
        paused_ = true;
    }
    // The flag must be up before the thread tests it for the first time.
    streamOpen_ = true;
    try {
        thread_ = std::thread(&CaptureStream::CaptureNotifyThread, this);
    } catch (const std::system_error&) {
        streamOpen_ = false;
        return false;
    }
    decoder_.OnStreamOpened(rate);
    return true;
}

void CaptureStream::CaptureNotifyThread() {
    AutoResetEvent* events[4] = {events_[0].get(), events_[1].get(), events_[2].get(),
                                 events_[3].get()};
    while (streamOpen_.load()) {
        const int index = WaitAny(events);
        {
            // A paused thread posts nothing: it holds here until released.
            std::unique_lock lock(pauseMutex_);
            pauseChanged_.wait(lock, [this] { return !paused_; });
        }
        if (index >= 0 && index < 4) {
            host_.PostCapture(index);
        }
    }
}

void CaptureStream::Pause() {
    std::lock_guard lock(pauseMutex_);
    paused_ = true;
}

void CaptureStream::Resume() {
    {
        std::lock_guard lock(pauseMutex_);
        paused_ = false;
    }
    pauseChanged_.notify_all();
}

bool CaptureStream::ThreadPaused() const {
    std::lock_guard lock(pauseMutex_);
    return paused_;
}

bool CaptureStream::AudioClose() {
    if (decoder_.DecodeActive() && buffer_) {
        if (buffer_->Stop()) {
            Pause();
            decoder_.SetDecodeActive(false);
        }
    }
    // Each event is set so that a thread waiting on any of them wakes. The thread was paused
    // above before it could post, so there is nothing to wait for here; the window keeps
    // painting through a device change.
    for (auto& event : events_) {
        if (event) {
            event->Set();
        }
    }
    streamOpen_ = false;
    if (thread_.joinable()) {
        Resume();
        events_[0]->Set();
        thread_.join();
    }
    buffer_.reset();
    device_.reset();
    for (auto& event : events_) {
        event.reset();
    }
    hub_.reset();
    decoder_.OnStreamClosed();
    return true;
}

void CaptureStream::AudioReopen() {
    const bool decoding = decoder_.DecodeActive();
    AudioClose();
    host_.RefreshMenuState();
    if (samplingRate_ != 96000 && samplingRate_ != 48000) {
        samplingRate_ = 48000;
    }
    const bool opened = AudioOpen();
    if (opened) {
        status_.SetPaneText(1, "True");
        properties_.SetPropertyValue(kRowAudioDevice,
                                     devices_.names[static_cast<std::size_t>(deviceIndex_)]);
        properties_.SetPropertyValue(kRowSamplingRate, std::to_string(samplingRate_) + "Hz");
    } else {
        status_.SetPaneText(1, "False");
    }
    status_.SetPaneText(0, "AudioOpen()");
    if (!decoding) {
        return;
    }
    if (opened && StartCapture()) {
        // The status tick, still running, reports the new stream's signal from its next tick.
        SyncClockTimer();
    } else {
        // Nothing can be read: the panel stops as at "&Stop".
        host_.StopTimer(LtcReader::kStatusTimer);
        SyncClockTimer();
    }
}

bool CaptureStream::StartCapture() {
    if (!buffer_->Start()) {
        return false;
    }
    Resume();
    decoder_.SetDecodeActive(true);
    // A start succeeds only with a source that runs (a vanished one is started anew), so the
    // status tick may report again.
    decoder_.SetDeviceLost(false);
    return true;
}

void CaptureStream::DecodeStart() {
    bool ok = false;
    if (streamOpen_ && buffer_ && StartCapture()) {
        host_.StartTimer(LtcReader::kStatusTimer, 500);
        SyncClockTimer();
        ok = true;
    }
    Report(ok, "DecodeStart()");
}

void CaptureStream::DecodeStop() {
    bool ok = false;
    if (streamOpen_ && buffer_ && buffer_->Stop()) {
        Pause();
        decoder_.SetDecodeActive(false);
        host_.StopTimer(LtcReader::kStatusTimer);
        SyncClockTimer();
        ok = true;
    }
    Report(ok, "DecodeStop()");
}

void CaptureStream::SyncClockTimer() {
    if (decoder_.DecodeActive() && decoder_.JamSync()) {
        host_.StartTimer(LtcReader::kInternalClockTimer, 10);
    } else {
        host_.StopTimer(LtcReader::kInternalClockTimer);
    }
}

void CaptureStream::SetJamSync(bool on) {
    decoder_.SetJamSync(on);
    if (decoder_.DecodeActive()) {
        SyncClockTimer();
    }
}

void CaptureStream::SelectDevice(int item) {
    const int slot = item - 1;
    if (slot < 0 || slot >= devices_.count) {
        return;
    }
    deviceIndex_ = slot;
    AudioReopen();
}

void CaptureStream::SelectSamplingRate(int rate) {
    if (samplingRate_ != rate) {
        samplingRate_ = rate;
        AudioReopen();
    }
}

void CaptureStream::OnCaptureMessage(long index) {
    if (!streamOpen_) {
        decoder_.OnCaptureNotify(nullptr, index);
        return;
    }
    if (buffer_->TakeDeviceLost()) {
        // The buffer goes on with silence, so the decoder sees the signal go and the status tick
        // says so; this tells the user why, once.
        status_.SetPaneText(0, kNoDevice);
        status_.SetPaneText(1, "Error");
        decoder_.SetDeviceLost(true);
    }
    if (buffer_->TakeDeviceRecovered()) {
        // The usual report of an open, and the status tick writes the panes again.
        Report(true, "AudioOpen()");
        decoder_.SetDeviceLost(false);
    }
    threshold_.Set(decoder_.Slicer().Threshold());
    buffer_->BeginNotification(index);
    decoder_.OnCaptureNotify(buffer_.get(), index);
    buffer_->EndNotification();
}

}  // namespace orvane
