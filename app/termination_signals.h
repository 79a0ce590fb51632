// SIGTERM (a desktop logout, a service manager), SIGINT (Ctrl+C in a terminal) and SIGHUP (the
// terminal closed) end the program in order, as File > Exit does, so the settings are written.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace orvane {

class TerminationSignals final : public QObject {
  public:
    // `onSignal` runs on the thread that owns this object, from its event loop, never inside
    // the signal handler. One instance at a time.
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

  private:
    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace orvane
