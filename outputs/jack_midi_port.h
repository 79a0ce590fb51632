// A MIDI output port on a JACK server, written for a sender that must never wait: messages go
// into a ring buffer that the server's process callback empties at each period, a message that
// finds it full is dropped, and the server going away (its shutdown callback) is noticed, so
// that the port can be made again once a server is back. (RtMidi's JACK backend yields in a
// loop until its buffer has room, which it never gets once the server is gone: the sending
// thread then spins for good.)
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace orvane {

class JackMidiPort {
  public:
    JackMidiPort();
    ~JackMidiPort();
    JackMidiPort(const JackMidiPort&) = delete;
    JackMidiPort& operator=(const JackMidiPort&) = delete;

    // Opens client `client` (JACK adds a number when the name is taken) with output port
    // `port`, without starting a server. False with the reason when there is none.
    bool Open(const std::string& client, const std::string& port, std::string& error);
    bool IsOpen() const { return data_ != nullptr; }
    // The port's full name as other JACK clients see it ("Orvane:MTC", "Orvane-01:MTC").
    const std::string& Name() const { return name_; }

    enum class Sent { kSent, kFull, kGone };
    // Queues one message for the next period; never waits. kGone: the server went away (the
    // client is then closed, and Open may be tried again).
    Sent Send(const std::uint8_t* bytes, std::size_t n);
    // What the server said when it went away.
    std::string GoneReason() const;

    // Told by libjack's shutdown callback, on a thread of its own.
    void NoteGone(const char* reason);

    // On the server's thread, each period: the messages queued go out.
    void Process(std::uint32_t frames);

  private:
    struct Data;  // the client, its port and the ring buffer (libjack's types)
    void Close();

    std::unique_ptr<Data> data_;
    std::string name_;
    std::atomic<bool> gone_{false};
    mutable std::mutex reasonMutex_;
    std::string reason_;
};

}  // namespace orvane
