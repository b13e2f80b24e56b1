// Listening: the settings are rendered into a temporary WAVE file in the
// current directory, which the media player plays. The file is reused while
// the settings stay the same, and deleted when replaced and when the window
// closes.
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include "HandlerErrors.h"
#include "Kalvo_main.h"
#include "MessageBox.h"
#include "BackgroundRender.h"
#include "ToneView.h"

// Off unless asked for (QT_LOGGING_RULES="kalvo.window.debug=true"): the
// end-to-end tests confirm with it that every close request arrived, and in
// which order previews were rendered.
Q_LOGGING_CATEGORY(lcWindow, "kalvo.window", QtInfoMsg)

QString TempFileName(const QDateTime& now)
{
    return QStringLiteral("kalvo_temp") + now.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QString::asprintf("%02d", now.time().msec()) + QStringLiteral(".wav");
}

QString MenuTemporaryFolder()
{
    // A program started from the menu has the home folder or / as its current
    // directory: no place for a file that is only played.
    for (const auto location : {QStandardPaths::RuntimeLocation, QStandardPaths::CacheLocation}) {
        const QString base = QStandardPaths::writableLocation(location);
        if (base.isEmpty()) continue;
        const QString folder = location == QStandardPaths::RuntimeLocation ? base + "/kalvo" : base;
        if (QDir().mkpath(folder)) {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            return folder;
        }
    }
    return {};
}

void TForm1::MediaPlayer1Click(QObject*, MediaPlayer::MPBtnType Button, bool& DoDefault)
{
    DoDefault = false;
    switch (Button) {
    case MediaPlayer::btPlay:
        CollectSettings();
        // A file still to be rendered plays once it is ready (TempFileRendered).
        if (MakeTempFile() == kTempFileReady) MediaPlayer1->Play();
        break;
    case MediaPlayer::btPause:
        MediaPlayer1->Pause();
        break;
    case MediaPlayer::btStop:
        MediaPlayer1->Stop();
        break;
    }
}

void TForm1::DeleteTempFiles()
{
    // By the full path remembered when it was written: a later change of the
    // current directory, or a failed open, must not leave the file behind;
    // neither must a directory that refused the deletion for a while.
    if (!tempFilePath_.isEmpty()) undeletedTempFiles_.append(tempFilePath_);
    tempFilePath_.clear();
    QStringList stillThere;
    for (const QString& path : std::as_const(undeletedTempFiles_)) {
        if (!QFile::remove(path) && QFileInfo::exists(path)) stillThere.append(path);
    }
    undeletedTempFiles_ = stillThere;
}

int TForm1::MakeTempFile()
{
    if (render_->Running()) return 0;  // the user's input waits for it; nothing else starts one
    if (!Sine.IsValid()) {
        ShowMessage("SynSine::IsValid", "合成する信号の設定が不正です");
        return 0;
    }
    const QString name = TempFileName(QDateTime::currentDateTime());
    if (Sine.IsSame(TempSine)) return kTempFileReady;  // the open file already holds this sound

    MediaPlayer1->Close();
    DeleteTempFiles();
    TempSine.CopyFrom(Sine);
    // Another copy of the program ending may have removed the shared folder
    // since this one started.
    if (!temporaryFolder_.isEmpty()) QDir().mkpath(temporaryFolder_);
    const QDir folder = temporaryFolder_.isEmpty() ? QDir::current() : QDir(temporaryFolder_);
    const QString path = folder.absoluteFilePath(name);
    renderingTempPath_ = path;
    render_->Start(TempSine, path, "再生する音を用意しています…",
                   [this, path](int code, int systemError) { TempFileRendered(path, code, systemError); });
    return kTempFilePreparing;
}

void TForm1::TempFileRendered(const QString& path, int code, int systemError)
{
    renderingTempPath_.clear();
    if (code < 0) {
        // A canceled render plays nothing and left no file: no message for it.
        if (code != SynSine::kCanceled) {
            ShowMessage("SynSine::WritetoWAVEFile", SaveFailureText("一時ファイルを作成できませんでした", path, systemError));
        }
        TempSine.Reset();
        return;
    }
    tempFilePath_ = path;
    qCDebug(lcWindow, "preview rendered: %.3f s", TempSine.GetDuration());
    CallHandler([this, &path] {
        MediaPlayer1->FileName = path;
        MediaPlayer1->Open();
        MediaPlayer1->Play();
    });
}

void TForm1::AbandonRender()
{
    render_->Abandon();
    // A preview that was finished as the window closed goes with the others.
    if (!renderingTempPath_.isEmpty()) undeletedTempFiles_.append(renderingTempPath_);
    renderingTempPath_.clear();
}

void TForm1::FormClose(QObject*)
{
    // A render still running is canceled: its file is not wanted any more.
    AbandonRender();
    MediaPlayer1->Close();
    SetLivePlayback(false);
    DeleteTempFiles();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    qCDebug(lcWindow, "close requested");
    if (handlersEnabled_) CallHandler([this] { FormClose(this); });
    if (ToneView1 != nullptr) ToneView1->CloseLargeView();  // it goes with the window
    event->accept();
}
