#include "output_senders.h"

#include "timecode_messages.h"

#include <lo/lo.h>
#include <netdb.h>
#include <netinet/in.h>
#include <rtmidi/RtMidi.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvane {

MtcSender::MtcSender(bool jack) : jack_(jack) {}

MtcSender::~MtcSender() = default;

bool MtcSender::IsOpen() const {
    return jack_ ? jackPort_ != nullptr && jackPort_->IsOpen() : out_ != nullptr;
}

std::string MtcSender::PortName() const {
    return jack_ && jackPort_ != nullptr && jackPort_->IsOpen() ? jackPort_->Name() : "Orvane:MTC";
}

bool MtcSender::Open(std::string& error) {
    if (jack_) {
        if (jackPort_ == nullptr) {
            jackPort_ = std::make_unique<JackMidiPort>();
        }
        return jackPort_->Open("Orvane", "MTC", error);
    }
    // Without the sequencer's device, RtMidi and libasound would print their own complaint at
    // every retry.
    if (!jack_ && ::access("/dev/snd/seq", R_OK | W_OK) != 0) {
        error = "no ALSA sequencer: /dev/snd/seq is missing or not writable";
        return false;
    }
    try {
        auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "Orvane");
        out->openVirtualPort("MTC");
        out_ = std::move(out);
        return true;
    } catch (const RtMidiError& e) {
        error = e.getMessage();
    }
    return false;
}

bool MtcSender::Send(const std::uint8_t* bytes, std::size_t n, std::string& error) {
    if (jack_) {
        if (jackPort_ == nullptr || !jackPort_->IsOpen()) {
            return false;
        }
        if (jackPort_->Send(bytes, n) != JackMidiPort::Sent::kGone) {
            return true;
        }
        error = jackPort_->GoneReason();
        return false;
    }
    if (out_ == nullptr) {
        return false;
    }
    try {
        out_->sendMessage(bytes, n);
        return true;
    } catch (const RtMidiError& e) {
        error = e.getMessage();
        out_.reset();
    }
    return false;
}

bool SendsFromArtNetPort(const sockaddr& to) {
    if (to.sa_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(to);
        return (ntohl(v4.sin_addr.s_addr) >> 24) != 127;
    }
    if (to.sa_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(to);
        return !IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
    }
    return false;
}

namespace {

// Binds the protocol's port (shared: other Art-Net programs here set SO_REUSEADDR too); when
// another program holds it alone, the packets go from a port of the system's.
bool BindArtNetPort(int fd, int family) {
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (family == AF_INET6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_any;
        a.sin6_port = htons(kArtNetPort);
        return ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(kArtNetPort);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

}  // namespace

ArtNetSender::~ArtNetSender() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool ArtNetSender::Open(std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(to_.port);
    const int rc = getaddrinfo(to_.host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) {
        error = "'" + to_.host + "' does not resolve: " + gai_strerror(rc);
        return false;
    }
    const int fd = ::socket(found->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // A broadcast address needs the permission; a unicast one ignores it.
    const int yes = 1;
    loopback_ = !SendsFromArtNetPort(*found->ai_addr);
    fromArtNetPort_ = fd >= 0 && !loopback_ && BindArtNetPort(fd, found->ai_family);
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes) != 0 ||
        ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        error = std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        freeaddrinfo(found);
        return false;
    }
    freeaddrinfo(found);
    fd_ = fd;
    return true;
}

bool ArtNetSender::Send(const std::array<std::uint8_t, 19>& packet, std::string& error) {
    if (fd_ < 0) {
        return false;
    }
    if (::send(fd_, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
        // No receiver (ICMP port unreachable) or a full queue: not a reason to reopen.
        if (errno == ECONNREFUSED || errno == EAGAIN || errno == EWOULDBLOCK) {
            return true;
        }
        error = std::strerror(errno);
        ::close(fd_);
        // Marks the descriptor as gone, so that the destructor does not close it a second time and
        // the next Send stops at its first check.
        fd_ = -1;
        return false;
    }
    return true;
}

OscSender::~OscSender() {
    if (address_ != nullptr) {
        lo_address_free(static_cast<lo_address>(address_));
    }
}

bool OscSender::Open(std::string& error) {
    // Looked up first so that an unknown host fails here with the resolver's reason rather than at
    // a later send.
    if (!Resolves(to_, error)) {
        return false;
    }
    const std::string port = std::to_string(to_.port);
    lo_address a = lo_address_new(to_.host.c_str(), port.c_str());
    if (a == nullptr) {
        error = "cannot make an OSC address of " + Where();
        return false;
    }
    address_ = a;
    return true;
}

bool OscSender::SendTimecode(const std::string& text, int hours, int minutes, int seconds,
                             int frames, float rate, bool dropFrame, const std::string& userBits,
                             std::string& error) {
    if (address_ == nullptr) {
        return false;
    }
    // The type string must match the arguments in number and order: text, four integers, the rate
    // as a float, drop-frame as 1 or 0, then the user bits.
    const int rc =
        lo_send(static_cast<lo_address>(address_), "/orvane/timecode", "siiiifis", text.c_str(),
                hours, minutes, seconds, frames, rate, dropFrame ? 1 : 0, userBits.c_str());
    if (rc < 0) {
        const char* why = lo_address_errstr(static_cast<lo_address>(address_));
        // Nobody listening yet is no fault of the output.
        if (lo_address_errno(static_cast<lo_address>(address_)) == ECONNREFUSED) {
            return true;
        }
        error = why != nullptr ? why : "OSC send failed";
        return false;
    }
    return true;
}

bool OscSender::SendState(const std::string& state, std::string& error) {
    if (address_ == nullptr) {
        return false;
    }
    // The error number is looked at only after a failed send, so one left from an earlier message
    // cannot matter; a refused connection falls through to success, as in SendTimecode.
    if (lo_send(static_cast<lo_address>(address_), "/orvane/state", "s", state.c_str()) < 0 &&
        lo_address_errno(static_cast<lo_address>(address_)) != ECONNREFUSED) {
        const char* why = lo_address_errstr(static_cast<lo_address>(address_));
        error = why != nullptr ? why : "OSC send failed";
        return false;
    }
    return true;
}

}  // namespace orvane
