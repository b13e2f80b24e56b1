// Saving the current settings as a WAVE file chosen in the save dialog.

#include <QDir>

#include <cerrno>
#include <cstring>

#include "Kalvo_main.h"
#include "MessageBox.h"
#include "BackgroundRender.h"

QString SaveFailureMessage(int code)
{
    switch (code) {
    case -1:
        return "合成する信号の設定が不正です";
    case -2:
        return "Map領域を確保できませんでした";
    case -3:
        return "出力ファイルを開けませんでした";
    case -4:
        return "ヘッダの出力に失敗しました";
    default:
        return "データの出力に失敗しました";
    }
}

namespace {

// The system's reason in the window's words, as settings files give theirs.
QString ReasonInJapanese(int error)
{
    switch (error) {
    case ENOSPC:
        return "ディスクの空きが足りません";
    case EDQUOT:
        return "ディスクの割り当てを使い切りました";
    case EACCES:
    case EPERM:
        return "書き込む権限がありません";
    case EROFS:
        return "読み取り専用の場所です";
    case ENOENT:
        return "フォルダがありません";
    case ENOTDIR:
        return "途中にフォルダでないものがあります";
    case EISDIR:
        return "同じ名前のフォルダがあります";
    case ENAMETOOLONG:
        return "名前が長すぎます";
    case EFBIG:
        return "ファイルが大きすぎます";
    case ENOMEM:
        return "メモリが足りません";
    case EIO:
        return "装置との読み書きに失敗しました";
    default:
        return "書き込めませんでした";
    }
}

}  // namespace

QString SaveFailureText(const QString& message, const QString& path, int systemError)
{
    if (systemError == 0) return message;
    return message + "\n" + QDir::toNativeSeparators(path) + ": " + ReasonInJapanese(systemError) + "（" +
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
