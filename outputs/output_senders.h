// The three ways the time leaves the reader: a MIDI timecode port (RtMidi), ArtTimeCode packets
// (UDP) and OSC messages (liblo). Each opens on request, says why when it cannot, and sends
// without blocking; the outputs' pacing thread is their one user.
#pragma once

#include "jack_midi_port.h"
#include "output_address.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class RtMidiOut;
struct sockaddr;

namespace orvane {

// A virtual MIDI output, client "Orvane", port "MTC", on the ALSA sequencer (RtMidi) or on JACK
// (a port of our own that never waits; see JackMidiPort).
class MtcSender {
  public:
    explicit MtcSender(bool jack);
    ~MtcSender();
    MtcSender(const MtcSender&) = delete;
    MtcSender& operator=(const MtcSender&) = delete;
    bool Open(std::string& error);
    bool IsOpen() const;
    // False when the message could not go: the port is then closed, to be opened again, and
    // `error` says why. A full JACK port drops the message and is no failure.
    bool Send(const std::uint8_t* bytes, std::size_t n, std::string& error);
    std::string Where() const { return jack_ ? "JACK" : "the ALSA sequencer"; }
    // The port's name as other programs list it ("Orvane:MTC"; JACK numbers a second
    // instance's client, "Orvane-01:MTC").
    std::string PortName() const;

  private:
    bool jack_;
    std::unique_ptr<RtMidiOut> out_;
    std::unique_ptr<JackMidiPort> jackPort_;
};

// Art-Net nodes send from the protocol's port, 6454, and some receivers take only what comes from
// it; but a receiver on this machine (a visualiser, a test) must be able to bind that port, so
// packets to a loopback address go from a port of the system's.
bool SendsFromArtNetPort(const sockaddr& to);

// ArtTimeCode over UDP, to a unicast or broadcast address.
class ArtNetSender {
  public:
    explicit ArtNetSender(OutputAddress to) : to_(std::move(to)) {}
    ~ArtNetSender();
    ArtNetSender(const ArtNetSender&) = delete;
    ArtNetSender& operator=(const ArtNetSender&) = delete;
    bool Open(std::string& error);
    bool IsOpen() const { return fd_ >= 0; }
    bool Send(const std::array<std::uint8_t, 19>& packet, std::string& error);
    std::string Where() const {
        return to_.host + ":" + std::to_string(to_.port) +
               (fd_ >= 0 && !fromArtNetPort_ && !loopback_
                    ? " (from another port: 6454 is taken here)"
                    : "");
    }

  private:
    OutputAddress to_;
    int fd_ = -1;
    bool fromArtNetPort_ = false;  // the packets leave from port 6454
    bool loopback_ = false;        // to this machine (from a port of the system's, see above)
};

// OSC over UDP: /orvane/timecode once a frame, /orvane/state when it changes.
class OscSender {
  public:
    explicit OscSender(OutputAddress to) : to_(std::move(to)) {}
    ~OscSender();
    OscSender(const OscSender&) = delete;
    OscSender& operator=(const OscSender&) = delete;
    bool Open(std::string& error);
    bool IsOpen() const { return address_ != nullptr; }
    // The time as shown, its fields, the measured rate (0 while unknown), the drop-frame flag and
    // the user bits.
    bool SendTimecode(const std::string& text, int hours, int minutes, int seconds, int frames,
                      float rate, bool dropFrame, const std::string& userBits, std::string& error);
    bool SendState(const std::string& state, std::string& error);
    std::string Where() const { return to_.host + ":" + std::to_string(to_.port); }

  private:
    OutputAddress to_;
    void* address_ = nullptr;  // lo_address
};

}  // namespace orvane
