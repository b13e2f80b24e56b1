// Computes a view's waveform on a thread of its own, so that the GUI thread
// never waits for work that grows with the sound (the peak is searched over
// the sound before a sample can be drawn). Only the newest request counts: a
// request replaced before it starts is never computed, and a result that
// arrives after a newer request was made is dropped.
#pragma once

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "TonePicture.h"

/// A picture and what it is a picture of.
struct ToneResult {
    ToneSnapshot tone;
    double zoom = 1.0;
    WaveSamples wave;
};

class ToneWorker : public QObject {
public:
    using Compute = std::function<WaveSamples(const ToneSnapshot& tone, double zoom)>;
    using Deliver = std::function<void(std::shared_ptr<const ToneResult> result)>;

    /// deliver runs on the GUI thread with the newest request's result;
    /// compute runs on the worker's thread (WaveformOf unless a test says otherwise).
    ToneWorker(QObject* parent, Deliver deliver, Compute compute = WaveformOf);
    /// Waits for a computation under way (bounded by the peak search's
    /// budget); its result is never delivered.
    ~ToneWorker() override;

    /// Asks for the picture of tone at zoom; a request not yet started is replaced.
    void Request(const ToneSnapshot& tone, double zoom);
    /// The newest request's result has not been delivered yet.
    bool Busy() const { return delivered_ != requested_; }

private:
    struct Job {
        std::uint64_t serial = 0;
        ToneSnapshot tone;
        double zoom = 1.0;
    };
    void Run();
    void Arrived(std::uint64_t serial, std::shared_ptr<const ToneResult> result);

    Deliver deliver_;
    Compute compute_;
    // GUI thread only.
    std::uint64_t requested_ = 0;
    std::uint64_t delivered_ = 0;
    // Shared with the thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> next_;
    bool stopping_ = false;
    // Last: it starts once everything it uses exists.
    std::thread thread_;
};
