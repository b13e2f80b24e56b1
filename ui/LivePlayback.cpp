// Live playback from the window: the rows as the tone view reads them, handed
// to the live player whenever a control changes, so that each edit is heard
// as it is made.
#include <QAction>

#include "ChangeWatcher.h"
#include "Kalvo_main.h"
#include "LivePlayer.h"
#include "MessageBox.h"
#include "TonePicture.h"

namespace {

LiveTone LiveToneOf(const ToneSnapshot& snapshot)
{
    LiveTone tone;
    tone.rate = snapshot.rate;
    tone.bits = snapshot.bits;
    tone.duration = snapshot.duration;
    tone.amp = snapshot.amp;
    for (const ToneSnapshot::Row& row : snapshot.rows) tone.rows[row.row - 1] = {row.frequency, row.ratio};
    return tone;
}

}  // namespace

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
    liveTone_ = std::make_unique<LiveTone>(LiveToneOf(SnapshotOf(*this)));
    liveTone_->serial = ++liveSerial_;
    AudioOutput::Failure failure;
    if (!live_->Start(*liveTone_, failure)) {
        Action_Live->setChecked(false);
        ShowMessage("ライブ再生", QString::fromStdString(failure.what) + "\n詳細: " +
                                     QString::fromStdString(failure.detail.empty() ? "原因不明のエラー" : failure.detail));
        return;
    }
    Action_Live->setChecked(true);
    liveWatcher_ = new ChangeWatcher(this, [this] { FollowLive(); });
    liveWatcher_->Watch(ClientArea);
}

void TForm1::FollowLive()
{
    if (!LivePlaying()) return;
    LiveTone tone = LiveToneOf(SnapshotOf(*this));
    if (tone.SameSound(*liveTone_)) return;
    tone.serial = ++liveSerial_;
    *liveTone_ = tone;
    live_->Change(tone);
}
