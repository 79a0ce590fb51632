// LTC out: the time read, sent on as LTC on an audio output. The output plays in a helper of its
// own (orvane-generate-live --follow, beside the programs), so that a stuck or vanished audio
// server never holds up the outputs' thread; it is told the time to follow a line at a time and
// says when it plays and why it stopped.
#pragma once

#include "follow_line.h"

#include <optional>
#include <string>

#include <sys/types.h>

namespace orvane {

class LtcOutSender {
  public:
    // `device`: an output as orvane-generate --list-devices names it, or "jack" for the port
    // LTC of a JACK client Orvane; `levelDbfs`: the peak level.
    LtcOutSender(std::string device, double levelDbfs)
        : device_(std::move(device)), level_(levelDbfs) {}
    ~LtcOutSender();
    LtcOutSender(const LtcOutSender&) = delete;
    LtcOutSender& operator=(const LtcOutSender&) = delete;

    // Starts the helper; false (and why) when it cannot be started.
    bool Open(std::string& error);
    bool IsOpen() const { return pid_ > 0; }
    // What the helper said since the last call: true and "playing on ..." once it plays; true,
    // false in `ok`, and why, once it has ended (it is then closed, to be opened again).
    bool Poll(std::string& text, bool& ok);
    // The time to follow (none: the frame in progress ends, then silence). Never blocks: a
    // helper that does not read loses the line (the next one says all again).
    void Send(const std::optional<FollowLock>& lock);
    std::string Where() const { return device_ == "jack" ? "JACK" : device_; }

  private:
    void Close();

    std::string device_;
    double level_;
    pid_t pid_ = -1;
    int toHelper_ = -1;    // its standard input
    int fromHelper_ = -1;  // its standard output and error
    std::string heard_;    // what it said, not yet a whole line
    std::string lastError_;
};

}  // namespace orvane
