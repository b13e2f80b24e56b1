// Saving the current settings as a WAVE file chosen in the save dialog.

#include <QDir>

#include <cstring>

#include "Kalvo_main.h"
#include "MessageBox.h"
#include "RenderFailures.h"
#include "BackgroundRender.h"

QString SaveFailureMessage(int code) { return QString::fromUtf8(RenderFailure(code).japanese); }

QString SaveFailureText(const QString& message, const QString& path, int systemError)
{
    if (systemError == 0) return message;
    return message + "\n" + QDir::toNativeSeparators(path) + ": " + SystemReasonInJapanese(systemError) + "（" +
           QString::fromLocal8Bit(std::strerror(systemError)) + "）";
}

void TForm1::Button_SavetoFileClick(QObject*)
{
    if (render_->Running()) return;  // the user's input waits for it; nothing else starts one
    // The name first: nothing is collected when the user cancels.
    if (!SaveDialog1.Execute(this)) return;
    CollectSettings();
    const QString path = SaveDialog1.FileName;
    render_->Start(Sine, path, "ファイルに書き出しています…", [path](int code, int systemError) {
        // A canceled save wrote nothing and kept any old file: there is nothing to tell.
        if (code < 0 && code != SynSine::kCanceled) {
            ShowMessage("SynSine::WritetoWAVEFile", SaveFailureText(SaveFailureMessage(code), path, systemError));
        }
    });
}

bool TForm1::Rendering() const { return render_->Running(); }
