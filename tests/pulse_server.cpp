/*
 * Runs a sound server and its players as child processes that share one log file. The constructor
 * points the environment at the socket in a fresh folder before it calls Start, because the
 * server, pactl and paplay all inherit those variables. Start returns once the server answers and
 * throws otherwise. Kill followed by Start brings the server back at the same socket and rate.
 */
#include "pulse_server.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::test {

namespace {

// A failed fork returns -1, which Kill and StopPlayer skip: passed to kill, it would signal every
// process within reach.
pid_t Spawn(const std::vector<std::string>& args, const std::string& logFile) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails; _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
    return pid;
}

}  // namespace

PulseServer::PulseServer(int rate) : rate_(rate) {
    char pattern[] = "/tmp/orvane-pulse-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = pattern;
    log_ = dir_ + "/log";
    setenv("PULSE_RUNTIME_PATH", dir_.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + dir_ + "/native").c_str(), 1);
    Start();
}

PulseServer::~PulseServer() {
    Kill();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void PulseServer::Start() {
    const std::string socket = dir_ + "/native";
    // A server ended by SIGKILL cannot delete its socket, so a restart clears it here.
    std::filesystem::remove(socket);
    pid_ = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                  "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1", "-L",
                  "module-null-sink sink_name=ltcsink rate=" + std::to_string(rate_), "-L",
                  "module-remap-source master=ltcsink.monitor source_name=ltcin "
                  "source_properties=device.description=LTC_Input"},
                 log_);
    // Waits about ten seconds at least, 100 pauses of 100 ms, before giving up.
    for (int i = 0; i < 100; ++i) {
        if (std::system("pactl info >/dev/null 2>&1") == 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Kill();
    throw std::runtime_error("private PulseAudio server did not start; see " + log_);
}

void PulseServer::Kill() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

pid_t PulseServer::Play(const std::string& file) {
    return Spawn({"paplay", "--device=ltcsink", file}, log_);
}

void PulseServer::StopPlayer(pid_t pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace orvane::test
