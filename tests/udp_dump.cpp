// udp-dump [--from] PORT [SECONDS]: prints every UDP datagram received on 127.0.0.1:PORT, one
// per line as hex bytes (with --from, after the port it came from and a space), for SECONDS or
// until terminated; for tests of the network outputs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool from = argc > 1 && std::strcmp(argv[1], "--from") == 0;
    if (from) {
        --argc;
        ++argv;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: udp-dump [--from] PORT [SECONDS]\n");
        return 2;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::perror("udp-dump");
        return 2;
    }
    const bool forever = argc == 2;
    const auto until =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(forever ? 0 : static_cast<long>(std::atof(argv[2]) * 1000));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        pollfd p{fd, POLLIN, 0};
        if ((!forever && left <= 0) || ::poll(&p, 1, forever ? -1 : static_cast<int>(left)) <= 0) {
            break;
        }
        unsigned char buffer[1500];
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (from) {
            std::printf("%u ", ntohs(sender.sin_port));
        }
        for (ssize_t i = 0; i < n; ++i) {
            std::printf("%02x", buffer[i]);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    ::close(fd);
    return 0;
}
