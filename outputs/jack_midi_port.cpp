#include "jack_midi_port.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <array>

namespace orvane {

struct JackMidiPort::Data {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    jack_ringbuffer_t* ring = nullptr;
};

namespace {

// Room for about a second of MTC at 30 fps (120 quarter frames of three bytes) and full frames.
constexpr std::size_t kRingBytes = 4096;
constexpr std::size_t kLongestMessage = 255;

// libjack prints every failure to connect on standard error; a retry every few seconds while no
// server runs would fill a terminal. The reason reaches the user through Open's error instead.
void Quiet(const char*) {}

// Once the server is gone, only noted (the client may not be closed from its own callback).
void OnShutdown(jack_status_t, const char* reason, void* port) {
    static_cast<JackMidiPort*>(port)->NoteGone(reason);
}

int OnProcess(jack_nframes_t frames, void* port) {
    static_cast<JackMidiPort*>(port)->Process(frames);
    return 0;
}

}  // namespace

JackMidiPort::JackMidiPort() = default;

JackMidiPort::~JackMidiPort() {
    Close();
}

bool JackMidiPort::Open(const std::string& client, const std::string& port, std::string& error) {
    Close();
    jack_set_error_function(Quiet);
    jack_set_info_function(Quiet);
    jack_status_t status{};
    auto data = std::make_unique<Data>();
    data->client = jack_client_open(client.c_str(), JackNoStartServer, &status);
    if (data->client == nullptr) {
        error = (status & JackServerFailed) != 0 ? "no JACK server running"
                                                 : "the JACK server refused the client";
        return false;
    }
    gone_ = false;
    data_ = std::move(data);
    data_->ring = jack_ringbuffer_create(kRingBytes);
    data_->port = jack_port_register(data_->client, port.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                     JackPortIsOutput, 0);
    if (data_->ring == nullptr || data_->port == nullptr ||
        jack_set_process_callback(data_->client, &OnProcess, this) != 0) {
        error = "cannot register a MIDI port on the JACK server";
        Close();
        return false;
    }
    jack_on_info_shutdown(data_->client, &OnShutdown, this);
    if (jack_activate(data_->client) != 0) {
        error = "cannot activate the JACK client";
        Close();
        return false;
    }
    name_ = jack_port_name(data_->port);
    return true;
}

void JackMidiPort::Close() {
    if (data_ == nullptr) {
        return;
    }
    // After a shutdown the client is only freed; otherwise it leaves the graph first, so that
    // the process callback no longer runs when the ring buffer goes.
    if (!gone_) {
        jack_deactivate(data_->client);
    }
    jack_client_close(data_->client);
    if (data_->ring != nullptr) {
        jack_ringbuffer_free(data_->ring);
    }
    data_.reset();
}

JackMidiPort::Sent JackMidiPort::Send(const std::uint8_t* bytes, std::size_t n) {
    if (data_ == nullptr || gone_) {
        Close();
        return Sent::kGone;
    }
    if (n == 0 || n > kLongestMessage) {
        return Sent::kSent;  // nothing a MIDI port carries
    }
    if (jack_ringbuffer_write_space(data_->ring) < n + 1) {
        return Sent::kFull;
    }
    const auto size = static_cast<char>(n);
    jack_ringbuffer_write(data_->ring, &size, 1);
    jack_ringbuffer_write(data_->ring, reinterpret_cast<const char*>(bytes), n);
    return Sent::kSent;
}

std::string JackMidiPort::GoneReason() const {
    std::lock_guard<std::mutex> lock(reasonMutex_);
    return reason_;
}

// Every whole message queued goes out at the period's start.
void JackMidiPort::Process(std::uint32_t frames) {
    void* buffer = jack_port_get_buffer(data_->port, frames);
    jack_midi_clear_buffer(buffer);
    std::array<char, kLongestMessage> message{};
    unsigned char size = 0;
    while (jack_ringbuffer_peek(data_->ring, reinterpret_cast<char*>(&size), 1) == 1 &&
           jack_ringbuffer_read_space(data_->ring) >= std::size_t{size} + 1u) {
        jack_ringbuffer_read_advance(data_->ring, 1);
        jack_ringbuffer_read(data_->ring, message.data(), size);
        jack_midi_event_write(buffer, 0, reinterpret_cast<const jack_midi_data_t*>(message.data()),
                              size);
    }
}

void JackMidiPort::NoteGone(const char* reason) {
    {
        std::lock_guard<std::mutex> lock(reasonMutex_);
        reason_ = reason != nullptr && *reason != '\0' ? reason : "the JACK server went away";
    }
    gone_ = true;
}

}  // namespace orvane
