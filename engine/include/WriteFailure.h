// What the user is told when a WAVE file could not be written, for each
// negative code of SynSine::WritetoWAVEFile: the window's message boxes and
// kalvo-render's messages say the same.
#pragma once

/// The sentence for a code from -1 to -5 (any other negative code: the last).
inline const char* WriteFailureMessage(int code)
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
