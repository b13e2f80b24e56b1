#include "ToneWorker.h"

#include <QMetaObject>

#include <new>

ToneWorker::ToneWorker(QObject* parent, Deliver deliver, Compute compute)
    : QObject(parent), deliver_(std::move(deliver)), compute_(std::move(compute)), thread_([this] { Run(); })
{
}

ToneWorker::~ToneWorker()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        next_.reset();
    }
    wake_.notify_one();
    thread_.join();
    // A result posted meanwhile goes with this object: Qt drops the events
    // posted to an object when it is destroyed.
}

void ToneWorker::Request(const ToneSnapshot& tone, double zoom)
{
    ++requested_;
    {
        const std::lock_guard lock(mutex_);
        next_ = Job{requested_, tone, zoom};
    }
    wake_.notify_one();
}

void ToneWorker::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || next_.has_value(); });
            if (stopping_) return;
            job = std::move(*next_);
            next_.reset();
        }
        auto result = std::make_shared<ToneResult>();
        result->tone = std::move(job.tone);
        result->zoom = job.zoom;
        try {
            result->wave = compute_(result->tone, result->zoom);
        } catch (const std::bad_alloc&) {
            // Nothing to draw rather than a thread that ends the program.
            result->wave = WaveSamples{};
        }
        const std::uint64_t serial = job.serial;
        QMetaObject::invokeMethod(
            this, [this, serial, done = std::shared_ptr<const ToneResult>(std::move(result))] { Arrived(serial, done); },
            Qt::QueuedConnection);
    }
}

void ToneWorker::Arrived(std::uint64_t serial, std::shared_ptr<const ToneResult> result)
{
    if (serial != requested_) return;  // a newer request is on its way
    delivered_ = serial;
    deliver_(std::move(result));
}
