#include "MediaPlayer.h"

#include <QFile>
#include <QStyle>
#include <QToolButton>

#include <SDL.h>

#include <string>

#include "AudioFeed.h"
#include "Controls.h"
#include "HandlerErrors.h"

namespace {

constexpr int kDeviceFailed = 1;  // the code of every failed device command
constexpr Uint16 kBufferFrames = 1024;

// The audio thread's only work: copy from the feed's prepared blocks.
void SDLCALL FillAudio(void* userdata, Uint8* stream, int len)
{
    static_cast<AudioFeed*>(userdata)->Fill(stream, static_cast<std::size_t>(len));
}

}  // namespace

MediaPlayer::MediaPlayer(QWidget* parent, const QRect& geometry) : QWidget(parent)
{
    setGeometry(geometry);
    const QStyle::StandardPixmap icons[] = {QStyle::SP_MediaPlay, QStyle::SP_MediaPause, QStyle::SP_MediaStop};
    const char* names[] = {"play", "pause", "stop"};
    const int width = geometry.width() / 3;
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(names[i]);
        button->setIcon(style()->standardIcon(icons[i]));
        button->setFocusPolicy(Qt::StrongFocus);
        button->setGeometry(i * width, 0, i == 2 ? geometry.width() - 2 * width : width, geometry.height());
        buttons_[i] = button;
        const auto type = static_cast<MPBtnType>(i);
        connect(button, &QToolButton::clicked, this, [this, type] { Clicked(type); });
        PressOnEnter(button);
    }
    // One tab stop for the three buttons; the arrow keys move among them.
    MakeOneTabStop({buttons_[0], buttons_[1], buttons_[2]}, false);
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

MediaPlayer::~MediaPlayer()
{
    Close();
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) Fail(kDeviceFailed, "音声出力を使えません。", SDL_GetError());
        audioStarted_ = true;
    }

    // The end is noticed on the feeder thread; the device is paused from here.
    auto feed = std::make_unique<AudioFeed>(
        [this] { QMetaObject::invokeMethod(this, [this] { PauseAtEnd(); }, Qt::QueuedConnection); });
    std::string failure;
    if (!feed->Open(QFile::encodeName(FileName).toStdString(), failure)) {
        Fail(kDeviceFailed, "再生するファイルを開けませんでした。", failure);
    }

    const WaveFormat& format = feed->Format();
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.rate);
    wanted.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = kBufferFrames;
    wanted.callback = FillAudio;
    wanted.userdata = feed.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware takes, so the
    // callback always hands over the file's own bytes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) Fail(kDeviceFailed, "音声出力装置を開けませんでした。", SDL_GetError());
    feed_ = std::move(feed);
    paused_ = false;
    error_ = 0;
}

void MediaPlayer::Close()
{
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // returns once the audio thread has stopped
    device_ = 0;
    feed_.reset();
    paused_ = false;
    error_ = 0;
}

void MediaPlayer::PauseAtEnd()
{
    // Nothing more to play: the device stops asking for sound. A Play since
    // the end was reported has started the sound again and is left alone.
    if (device_ != 0 && !paused_ && feed_->Ended()) SDL_PauseAudioDevice(device_, 1);
}

void MediaPlayer::RequireOpen() const
{
    if (device_ == 0) throw ToolkitError(QStringLiteral("MCI デバイスがありません"));
}

void MediaPlayer::Play()
{
    RequireOpen();
    if (AutoRewind && feed_->Ended()) {
        SDL_PauseAudioDevice(device_, 1);
        feed_->Seek(0);
    }
    SDL_PauseAudioDevice(device_, 0);
    paused_ = false;
    error_ = 0;
}

void MediaPlayer::Pause()
{
    RequireOpen();
    switch (CurrentMode()) {
    case Mode::Playing:
        SDL_PauseAudioDevice(device_, 1);
        paused_ = true;
        break;
    case Mode::Paused:
        SDL_PauseAudioDevice(device_, 0);
        paused_ = false;
        break;
    default:
        break;
    }
    error_ = 0;
}

void MediaPlayer::Stop()
{
    RequireOpen();
    SDL_PauseAudioDevice(device_, 1);
    feed_->Seek(0);
    paused_ = false;
    error_ = 0;
}

MediaPlayer::Mode MediaPlayer::CurrentMode() const
{
    if (device_ == 0) return Mode::NotOpen;
    if (paused_) return Mode::Paused;
    if (SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING || feed_->Ended()) return Mode::Stopped;
    return Mode::Playing;
}

std::uint32_t MediaPlayer::Position() const { return device_ == 0 ? 0 : feed_->Position(); }

std::uint32_t MediaPlayer::Length() const { return device_ == 0 ? 0 : feed_->Length(); }

bool MediaPlayer::DeviceRunning() const
{
    return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING;
}
