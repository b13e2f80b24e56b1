// A media player control: play, pause and stop buttons, and a device that
// plays a WAVE file through SDL2's audio output while the window works on.
// It never enables or disables its buttons by itself; every click goes to the
// click handler first, which may suppress the player's own action.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class AudioOutput;
class QTimer;
class QToolButton;

class MediaPlayer : public QWidget {
public:
    enum MPBtnType { btPlay, btPause, btStop };
    enum class Mode { NotOpen, Stopped, Playing, Paused };
    using ClickEvent = std::function<void(QObject* Sender, MPBtnType Button, bool& DoDefault)>;

    MediaPlayer(QWidget* parent, const QRect& geometry);
    ~MediaPlayer() override;

    /// The file that Open opens.
    QString FileName;
    /// Play at the end of the file starts again from its beginning.
    bool AutoRewind = true;

    /// Closes what is open, then opens FileName. Throws ToolkitError when it
    /// cannot: a Japanese sentence saying what failed, then "詳細: " and the
    /// device layer's text (or "原因不明のエラー").
    void Open();
    /// Closes the open file, waiting until the device has let it go. Nothing
    /// happens (and Error keeps its value) when nothing is open.
    void Close();
    /// Starts playing from the current position and returns at once.
    void Play();
    /// Pauses while playing, resumes while paused; otherwise does nothing.
    void Pause();
    /// Ends the sound; the next Play starts from the beginning.
    void Stop();

    /// The result of the last device command: 0 for success.
    int Error() const { return error_; }
    Mode CurrentMode() const;
    /// Bytes of the file handed to the device so far, and the file's data length.
    std::uint32_t Position() const;
    std::uint32_t Length() const;
    /// Whether the device is asking for sound (it is paused at the end).
    bool DeviceRunning() const;

    /// The version of the audio library that plays, for the About box; empty
    /// with why when it cannot be loaded.
    static QString AudioLibraryVersion(QString& why);

    void OnClick(ClickEvent handler) { onClick_ = std::move(handler); }
    QToolButton* Button(MPBtnType button) const { return buttons_[button]; }

protected:
    /// The first time the player is shown, SDL2 starts loading on a thread of
    /// its own: the first play does not wait for it, nor does the window.
    void showEvent(QShowEvent* event) override;

private:
    void Clicked(MPBtnType button);
    void RequireOpen() const;
    [[noreturn]] void Fail(int code, const char* whatFailed, const std::string& deviceText);
    void PauseAtEnd();
    /// While playing: a sound server that went away stops the player, which
    /// says so (as a failed click would).
    void LookForLoss();

    QToolButton* buttons_[3] = {};
    ClickEvent onClick_;
    std::unique_ptr<AudioOutput> output_;  // the device and the open file streamed to it
    bool paused_ = false;
    int error_ = 0;
    QTimer* lossLook_ = nullptr;  // runs while playing
};
