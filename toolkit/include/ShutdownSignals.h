// The signals that end a desktop program from outside (SIGTERM from logout,
// kill or timeout; SIGHUP when its terminal goes; SIGINT from Ctrl+C), turned
// into a call on the event loop's thread, where the program can end the way a
// close ends it. The handler itself only writes the signal's number into a
// pipe, which is all a signal handler may safely do.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

class ShutdownSignals {
public:
    /// received is called on the thread that made this object, from its event
    /// loop, once for each signal that arrives. A signal ignored when the
    /// program started (nohup, a background job) stays ignored.
    explicit ShutdownSignals(std::function<void(int signal)> received);
    ShutdownSignals(const ShutdownSignals&) = delete;
    ShutdownSignals& operator=(const ShutdownSignals&) = delete;
    /// Gives the signals it took their default actions back.
    ~ShutdownSignals();

private:
    void Read();

    std::function<void(int)> received_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};
