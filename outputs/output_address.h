// "HOST[:PORT]" as the user gives an output's address.
#pragma once

#include <optional>
#include <string>

namespace orvane {

struct OutputAddress {
    std::string host = "127.0.0.1";
    int port = 0;
    bool operator==(const OutputAddress&) const = default;
};

// Parses "HOST", "HOST:PORT" or "[IPV6]:PORT"; `defaultPort` when the port is left out (0: the
// port is required). On failure, nothing, and `error` says why.
std::optional<OutputAddress> ParseOutputAddress(const std::string& text, int defaultPort,
                                                std::string& error);

// Whether the host resolves to an address (numeric or through the resolver); `error` says why
// not.
bool Resolves(const OutputAddress& address, std::string& error);

}  // namespace orvane
