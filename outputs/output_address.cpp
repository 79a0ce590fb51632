/*
 * Splits the text into host and port and checks the port's range, without touching the network.
 * Resolves does the lookup separately, so an address that parses can still name an unknown host.
 * Both write `error` only when they fail.
 */
#include "output_address.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstdlib>

namespace orvane {

std::optional<OutputAddress> ParseOutputAddress(const std::string& text, int defaultPort,
                                                std::string& error) {
    OutputAddress a;
    std::string portText;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos) {
            error = "'" + text + "': no ']' after the IPv6 address";
            return std::nullopt;
        }
        // For "[::1]:9000" the bracket closes at index 4, so the host is the three characters from
        // index 1 and the port starts at index 6.
        a.host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') {
                error = "'" + text + "': expected ':PORT' after ']'";
                return std::nullopt;
            }
            portText = text.substr(close + 2);
            if (portText.empty()) {
                error = "'" + text + "': the port is missing";
                return std::nullopt;
            }
        }
    } else {
        const auto colon = text.rfind(':');
        // More than one colon without brackets: an IPv6 address without a port.
        if (colon != std::string::npos && text.find(':') == colon) {
            a.host = text.substr(0, colon);
            portText = text.substr(colon + 1);
            // A colon with nothing after it is refused even when there is a default port; only
            // leaving out the colon as well selects the default.
            if (portText.empty()) {
                error = "'" + text + "': the port is missing";
                return std::nullopt;
            }
        } else {
            a.host = text;
        }
    }
    if (a.host.empty()) {
        error = "'" + text + "': the host is missing";
        return std::nullopt;
    }
    if (portText.empty()) {
        if (defaultPort == 0) {
            error = "'" + text + "': give the port as HOST:PORT";
            return std::nullopt;
        }
        a.port = defaultPort;
        return a;
    }
    char* end = nullptr;
    const long port = std::strtol(portText.c_str(), &end, 10);
    // The end checks refuse "abc", where no digit is read, and "80x", where reading stops early. A
    // number too large for long comes back as LONG_MAX and fails the upper bound.
    if (end == portText.c_str() || *end != '\0' || port < 1 || port > 65535) {
        error = "'" + text + "': the port must be a number from 1 to 65535";
        return std::nullopt;
    }
    a.port = static_cast<int>(port);
    return a;
}

bool Resolves(const OutputAddress& address, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // With no service name the lookup covers the host alone; the call blocks until the resolver
    // answers.
    const int rc = getaddrinfo(address.host.c_str(), nullptr, &hints, &found);
    if (rc != 0) {
        error = "'" + address.host + "' does not resolve: " + gai_strerror(rc);
        return false;
    }
    freeaddrinfo(found);
    return true;
}

}  // namespace orvane
