#include "MediaPlayer.h"

#include <QFile>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <string>

#include "AudioOutput.h"
#include "Controls.h"
#include "HandlerErrors.h"

namespace {
constexpr int kDeviceFailed = 1;  // the code of every failed device command
// How often a playing player looks whether its sound server is still there.
constexpr int kLossLookMilliseconds = 200;
}  // namespace

MediaPlayer::MediaPlayer(QWidget* parent, const QRect& geometry)
    : QWidget(parent), output_(std::make_unique<AudioOutput>())
{
    setGeometry(geometry);
    const QStyle::StandardPixmap icons[] = {QStyle::SP_MediaPlay, QStyle::SP_MediaPause, QStyle::SP_MediaStop};
    const char* names[] = {"play", "pause", "stop"};
    // The buttons show only icons; a screen reader says these.
    const char* spoken[] = {"再生", "一時停止", "停止"};
    const int width = geometry.width() / 3;
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(names[i]);
        button->setIcon(style()->standardIcon(icons[i]));
        button->setAccessibleName(QString::fromUtf8(spoken[i]));
        button->setFocusPolicy(Qt::StrongFocus);
        button->setGeometry(i * width, 0, i == 2 ? geometry.width() - 2 * width : width, geometry.height());
        buttons_[i] = button;
        const auto type = static_cast<MPBtnType>(i);
        connect(button, &QToolButton::clicked, this, [this, type] { Clicked(type); });
        PressOnEnter(button);
    }
    // One tab stop for the three buttons; the arrow keys move among them.
    MakeOneTabStop({buttons_[0], buttons_[1], buttons_[2]}, false);
    lossLook_ = new QTimer(this);
    connect(lossLook_, &QTimer::timeout, this, [this] { LookForLoss(); });
}

void MediaPlayer::LookForLoss()
{
    AudioOutput::Failure failure;
    if (output_->IsOpen() && !paused_ && output_->Lost(failure)) {
        lossLook_->stop();
        // Stopped, from the beginning; the next Play connects again.
        output_->Rewind();
        paused_ = false;
        CallHandler([this, &failure] { Fail(kDeviceFailed, failure.what.c_str(), failure.detail); });
        return;
    }
    // The end, a stop, a pause: nothing to look for until the next play.
    if (CurrentMode() != Mode::Playing) lossLook_->stop();
}

void MediaPlayer::Clicked(MPBtnType button)
{
    bool doDefault = true;
    if (onClick_) CallHandler(onClick_, this, button, doDefault);
    if (!doDefault) return;
    CallHandler([this, button] {
        switch (button) {
        case btPlay:
            Play();
            break;
        case btPause:
            Pause();
            break;
        case btStop:
            Stop();
            break;
        }
    });
}

void MediaPlayer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    output_->Preload();  // once; later calls do nothing
}

MediaPlayer::~MediaPlayer()
{
    // The device and its threads go while the player is still whole.
    output_.reset();
}

void MediaPlayer::Fail(int code, const char* whatFailed, const std::string& deviceText)
{
    error_ = code;
    // What failed in the user's language; the device layer's own words after
    // it, as the detail someone helping the user may need.
    const QString detail = !deviceText.empty() ? QString::fromStdString(deviceText) : QStringLiteral("原因不明のエラー");
    throw ToolkitError(QString::fromUtf8(whatFailed) + QStringLiteral("\n詳細: ") + detail);
}

void MediaPlayer::Open()
{
    Close();
    // The end is noticed on the feeder thread; the device is paused from here.
    AudioOutput::Failure failure;
    const bool opened = output_->Open(
        QFile::encodeName(FileName).toStdString(),
        [this] { QMetaObject::invokeMethod(this, [this] { PauseAtEnd(); }, Qt::QueuedConnection); }, failure);
    if (!opened) Fail(kDeviceFailed, failure.what.c_str(), failure.detail);
    paused_ = false;
    error_ = 0;
}

void MediaPlayer::Close()
{
    if (!output_->IsOpen()) return;
    output_->Close();
    paused_ = false;
    error_ = 0;
}

void MediaPlayer::PauseAtEnd()
{
    // Nothing more to play: the device stops asking for sound. A Play since
    // the end was reported has started the sound again and is left alone.
    if (output_->IsOpen() && !paused_ && output_->Feed().Ended()) output_->SetPaused(true);
}

void MediaPlayer::RequireOpen() const
{
    if (!output_->IsOpen()) throw ToolkitError(QStringLiteral("MCI デバイスがありません"));
}

void MediaPlayer::Play()
{
    RequireOpen();
    // The sound server went away while this file was open: it is opened again
    // on whatever output there is now (the server back, or another).
    if (output_->Lost()) Open();
    if (AutoRewind && output_->Feed().Ended()) output_->Rewind();
    output_->SetPaused(false);
    paused_ = false;
    error_ = 0;
    lossLook_->start(kLossLookMilliseconds);
}

void MediaPlayer::Pause()
{
    RequireOpen();
    switch (CurrentMode()) {
    case Mode::Playing:
        output_->SetPaused(true);
        paused_ = true;
        break;
    case Mode::Paused:
        output_->SetPaused(false);
        paused_ = false;
        lossLook_->start(kLossLookMilliseconds);
        break;
    default:
        break;
    }
    error_ = 0;
}

void MediaPlayer::Stop()
{
    RequireOpen();
    output_->Rewind();
    paused_ = false;
    error_ = 0;
}

MediaPlayer::Mode MediaPlayer::CurrentMode() const
{
    if (!output_->IsOpen()) return Mode::NotOpen;
    if (paused_) return Mode::Paused;
    if (!output_->Running() || output_->Feed().Ended()) return Mode::Stopped;
    return Mode::Playing;
}

std::uint32_t MediaPlayer::Position() const { return output_->IsOpen() ? output_->Feed().Position() : 0; }

std::uint32_t MediaPlayer::Length() const { return output_->IsOpen() ? output_->Feed().Length() : 0; }

QString MediaPlayer::AudioLibraryVersion(QString& why)
{
    std::string failure;
    const std::string version = AudioOutput::LibraryVersion(failure);
    why = QString::fromStdString(failure);
    return QString::fromStdString(version);
}

bool MediaPlayer::DeviceRunning() const { return output_->Running(); }
