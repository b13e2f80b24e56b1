// Saving the current settings as a WAVE file chosen in the save dialog.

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

void TForm1::Button_SavetoFileClick(QObject*)
{
    if (render_->Running()) return;  // the user's input waits for it; nothing else starts one
    // The name first: nothing is collected when the user cancels.
    if (!SaveDialog1.Execute(this)) return;
    CollectSettings();
    render_->Start(Sine, SaveDialog1.FileName, "ファイルに書き出しています…", [](int code) {
        // A canceled save wrote nothing and kept any old file: there is nothing to tell.
        if (code < 0 && code != SynSine::kCanceled) ShowMessage("SynSine::WritetoWAVEFile", SaveFailureMessage(code));
    });
}
