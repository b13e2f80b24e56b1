/*
 * Maps a render's result code and the system's errno value to fixed wordings for messages. Both
 * functions return string literals, so the caller has nothing to free.
 */
#include "RenderFailures.h"

#include <cerrno>

RenderFailureWording RenderFailure(int code)
{
    switch (code) {
    case -1:
        return {N_("the settings cannot be rendered"), "合成する信号の設定が不正です"};
    case -2:
        return {N_("out of memory"), "Map領域を確保できませんでした"};
    case -3:
        return {N_("the file cannot be opened"), "出力ファイルを開けませんでした"};
    case -4:
        return {N_("the header was not written"), "ヘッダの出力に失敗しました"};
    // Takes -5 and also any code not listed above, so a new code needs its own case or it is
    // reported as a failure to write samples.
    default:
        return {N_("the samples were not written"), "データの出力に失敗しました"};
    }
}

const char* SystemReasonInJapanese(int error)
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
    // An errno value without its own wording gets this general one, so the result is never null.
    default:
        return "書き込めませんでした";
    }
}
