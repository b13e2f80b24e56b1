// Live playback from the window: the rows as the tone view reads them, handed
// to the live player whenever a control changes, so that each edit is heard
// as it is made.
#include <QAction>
#include <QTimer>

#include "ChangeWatcher.h"
#include "Kalvo_main.h"
#include "LivePlayer.h"
#include "MessageBox.h"
#include "TonePicture.h"

namespace {

// How often live playback looks whether its sound server is still there.
constexpr int kLostLookMilliseconds = 200;

void ShowLiveFailure(const AudioOutput::Failure& failure)
{
    ShowMessage("ライブ再生", QString::fromStdString(failure.what) + "\n詳細: " +
                                 QString::fromStdString(failure.detail.empty() ? "原因不明のエラー" : failure.detail));
}

}  // namespace

LiveTone LiveToneOf(const ToneSnapshot& snapshot)
{
    LiveTone tone;
    tone.rate = snapshot.rate;
    tone.bits = snapshot.bits;
    tone.duration = snapshot.duration;
    tone.amp = snapshot.amp;
    for (const ToneSnapshot::Row& row : snapshot.rows) tone.rows[row.row - 1] = {row.frequency, row.ratio, row.phase};
    return tone;
}

bool TForm1::LivePlaying() const { return live_ != nullptr && live_->Playing(); }

void TForm1::SetLivePlayback(bool on)
{
    if (on == LivePlaying()) {
        Action_Live->setChecked(on);
        return;
    }
    if (!on) {
        delete liveWatcher_;
        liveWatcher_ = nullptr;
        live_->Stop();
        Action_Live->setChecked(false);
        return;
    }
    if (live_ == nullptr) live_ = std::make_unique<LivePlayer>();
    liveTone_ = std::make_unique<LiveTone>(LiveToneOf(Snapshot()));
    liveTone_->serial = ++liveSerial_;
    AudioOutput::Failure failure;
    if (!live_->Start(*liveTone_, failure)) {
        Action_Live->setChecked(false);
        ShowLiveFailure(failure);
        return;
    }
    Action_Live->setChecked(true);
    liveWatcher_ = new ChangeWatcher(this, [this] { FollowLive(); });
    liveWatcher_->Watch(ClientArea);
    // A sound server that goes away switches live playback off with a word;
    // the look goes with the watcher.
    auto* look = new QTimer(liveWatcher_);
    connect(look, &QTimer::timeout, this, [this] {
        if (AudioOutput::Failure lost; live_->Lost(lost)) {
            SetLivePlayback(false);
            ShowLiveFailure(lost);
        }
    });
    look->start(kLostLookMilliseconds);
}

void TForm1::FollowLive()
{
    if (!LivePlaying()) return;
    LiveTone tone = LiveToneOf(Snapshot());
    if (tone.SameSound(*liveTone_)) return;
    tone.serial = ++liveSerial_;
    *liveTone_ = tone;
    live_->Change(tone);
}
