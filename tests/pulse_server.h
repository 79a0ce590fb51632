// A private PulseAudio server for capture tests: its own socket in a temporary folder, a null
// sink "ltcsink" and the source "ltcin" ("LTC_Input") remapped from its monitor, since Qt lists
// real sources only. Runs as root, as on the build machines.
#pragma once

#include <sys/types.h>
#include <string>

namespace orvane::test {

class PulseServer {
  public:
    // Sets PULSE_SERVER for this process, so start it before Qt Multimedia is first used.
    explicit PulseServer(int rate = 48000);
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool Running() const { return pid_ > 0; }
    void Start();
    // Ends the server the way a crash or restart of the audio service does.
    void Kill();
    const std::string& Log() const { return log_; }

    // Plays a sound file into the LTC input; returns the player's process id.
    pid_t Play(const std::string& file);
    static void StopPlayer(pid_t pid);

  private:
    int rate_;
    std::string dir_;
    std::string log_;
    pid_t pid_ = -1;
};

}  // namespace orvane::test
