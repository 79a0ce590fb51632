#include "ltc_out_sender.h"

#include "program_folder.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvane {

namespace {

constexpr const char* kHelper = "orvane-generate-live";

}  // namespace

LtcOutSender::~LtcOutSender() {
    Close();
}

bool LtcOutSender::Open(std::string& error) {
    const std::string path = FindHelper(kHelper);
    if (path.empty()) {
        error = std::string(kHelper) + " is not beside the program";
        return false;
    }
    // Sockets rather than pipes: a send to a helper that has gone fails instead of raising
    // SIGPIPE in the reader.
    int in[2];
    int out[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) != 0) {
        error = std::strerror(errno);
        close(in[0]);
        close(in[1]);
        return false;
    }
    const std::string level = std::to_string(level_);
    std::vector<std::string> args = {path, "--follow", "--level", level};
    if (device_ == "jack") {
        args.emplace_back("--jack");
    } else {
        args.emplace_back("--device");
        args.push_back(device_);
    }
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[1]);
    close(out[1]);
    if (spawned != 0) {
        close(in[0]);
        close(out[0]);
        error = std::strerror(spawned);
        return false;
    }
    pid_ = pid;
    toHelper_ = in[0];
    fromHelper_ = out[0];
    fcntl(fromHelper_, F_SETFL, O_NONBLOCK);
    heard_.clear();
    lastError_.clear();
    return true;
}

void LtcOutSender::Close() {
    if (pid_ <= 0) {
        return;
    }
    close(toHelper_);  // the helper ends when its input closes
    close(fromHelper_);
    toHelper_ = fromHelper_ = -1;
    // Given a second and a half to end on its own, then ended.
    int status = 0;
    for (int i = 0; i < 150 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
        usleep(10000);
        if (i == 100) {
            kill(pid_, SIGKILL);
        }
    }
    waitpid(pid_, &status, WNOHANG);
    pid_ = -1;
}

bool LtcOutSender::Poll(std::string& text, bool& ok) {
    if (pid_ <= 0) {
        return false;
    }
    char chunk[1024];
    ssize_t n = 0;
    while ((n = read(fromHelper_, chunk, sizeof chunk)) > 0) {
        heard_.append(chunk, static_cast<std::size_t>(n));
    }
    const bool closed = n == 0;
    for (std::size_t end; (end = heard_.find('\n')) != std::string::npos;) {
        std::string line = heard_.substr(0, end);
        heard_.erase(0, end + 1);
        if (line.rfind("playing on ", 0) == 0) {
            text = line;
            ok = true;
            return true;
        }
        // The helper's own "orvane-generate: " before why it cannot play.
        const std::size_t colon = line.find(": ");
        lastError_ = colon == std::string::npos ? line : line.substr(colon + 2);
    }
    int status = 0;
    if (closed || waitpid(pid_, &status, WNOHANG) == pid_) {
        const std::string why = lastError_.empty() ? "the helper ended" : lastError_;
        Close();
        text = why;
        ok = false;
        return true;
    }
    return false;
}

void LtcOutSender::Send(const std::optional<FollowLock>& lock) {
    if (pid_ <= 0) {
        return;
    }
    const std::string line = FollowLine(lock);
    // Whole or not at all: the socket holds far more than a line.
    (void)send(toHelper_, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace orvane
