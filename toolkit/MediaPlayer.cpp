#include "MediaPlayer.h"

#include <QFile>
#include <QStyle>
#include <QToolButton>

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "HandlerErrors.h"

namespace {

constexpr int kDeviceFailed = 1;  // the code of every failed device command
constexpr Uint16 kBufferFrames = 1024;

// The audio thread's only work: copy from the prepared buffer, silence after its end.
void SDLCALL FillAudio(void* userdata, Uint8* stream, int len)
{
    auto* b = static_cast<MediaPlayer::Buffer*>(userdata);
    const Uint32 wanted = static_cast<Uint32>(len);
    const Uint32 copied = std::min(wanted, b->length - b->position);
    std::memcpy(stream, b->data + b->position, copied);
    b->position += copied;
    if (copied < wanted) {
        std::memset(stream + copied, b->silence, wanted - copied);
        b->ended = true;
    }
}

bool AudioReady(const char** failure)
{
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    *failure = SDL_GetError();
    return false;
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
    }
}

MediaPlayer::~MediaPlayer() { Close(); }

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

void MediaPlayer::Fail(int code, const char* deviceText)
{
    error_ = code;
    const QString text = deviceText != nullptr && *deviceText != '\0' ? QString::fromUtf8(deviceText)
                                                                      : QStringLiteral("原因不明のエラー");
    throw ToolkitError(text);
}

void MediaPlayer::Open()
{
    Close();
    const char* failure = nullptr;
    if (!AudioReady(&failure)) Fail(kDeviceFailed, failure);

    SDL_AudioSpec file{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(QFile::encodeName(FileName).constData(), &file, &data, &length) == nullptr) {
        Fail(kDeviceFailed, SDL_GetError());
    }
    buffer_ = Buffer{data, length, 0, file.silence, false};

    SDL_AudioSpec wanted = file;
    wanted.samples = kBufferFrames;
    wanted.callback = FillAudio;
    wanted.userdata = &buffer_;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware takes, so the
    // callback always hands over the file's own bytes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        const QByteArray text = SDL_GetError();
        SDL_FreeWAV(buffer_.data);
        buffer_ = Buffer{};
        Fail(kDeviceFailed, text.constData());
    }
    paused_ = false;
    error_ = 0;
}

void MediaPlayer::Close()
{
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // returns once the audio thread has stopped
    device_ = 0;
    SDL_FreeWAV(buffer_.data);
    buffer_ = Buffer{};
    paused_ = false;
    error_ = 0;
}

void MediaPlayer::RequireOpen() const
{
    if (device_ == 0) throw ToolkitError(QStringLiteral("MCI デバイスがありません"));
}

void MediaPlayer::Play()
{
    RequireOpen();
    SDL_LockAudioDevice(device_);
    if (AutoRewind && buffer_.position >= buffer_.length) buffer_.position = 0;
    buffer_.ended = buffer_.position >= buffer_.length;
    SDL_UnlockAudioDevice(device_);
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
    SDL_LockAudioDevice(device_);
    buffer_.position = 0;
    buffer_.ended = false;
    SDL_UnlockAudioDevice(device_);
    paused_ = false;
    error_ = 0;
}

MediaPlayer::Mode MediaPlayer::CurrentMode() const
{
    if (device_ == 0) return Mode::NotOpen;
    if (paused_) return Mode::Paused;
    if (SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING) return Mode::Stopped;
    SDL_LockAudioDevice(device_);
    const bool ended = buffer_.ended;
    SDL_UnlockAudioDevice(device_);
    return ended ? Mode::Stopped : Mode::Playing;
}

std::uint32_t MediaPlayer::Position() const
{
    if (device_ == 0) return 0;
    SDL_LockAudioDevice(device_);
    const std::uint32_t position = buffer_.position;
    SDL_UnlockAudioDevice(device_);
    return position;
}
