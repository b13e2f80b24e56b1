// Settings files (.kalvo) in the window: saved from what the fields show,
// opened as if the user had typed every value (so that what the window shows
// and plays is what a file says), from the file menu, a drop, or the command
// line. Opening is one undo step.
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <variant>

#include "KalvoSettings.h"
#include "Kalvo_main.h"
#include "MessageBox.h"

KalvoSettings TForm1::CurrentSettings()
{
    // Typing not yet taken is taken first, as a play or a save does.
    CollectSettings();
    return Document.Settings();
}

QString TForm1::ApplySettings(const KalvoSettings& settings)
{
    // What the window cannot show is refused before anything changes.
    if (ComboBox_fSamp->findText(QString::number(settings.rate)) < 0) {
        return QStringLiteral("サンプリング周波数 %1 Hz はこのウィンドウでは選べません").arg(settings.rate);
    }
    if (ComboBox_nBit->findText(QString::number(settings.bits)) < 0) {
        return QStringLiteral("量子化ビット数 %1 はこのウィンドウでは選べません").arg(settings.bits);
    }
    RunCommand([&] { Document.Open(settings); });
    return {};
}

bool TForm1::OpenSettingsFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const auto read = ReadSettingsFile(QFile::encodeName(path).toStdString());
    if (const auto* error = std::get_if<SettingsError>(&read)) {
        ShowMessage("設定を開く", QStringLiteral("%1 を開けませんでした\n%2").arg(name, QString::fromStdString(error->message)));
        return false;
    }
    const QString refused = ApplySettings(std::get<KalvoSettings>(read));
    if (!refused.isEmpty()) {
        ShowMessage("設定を開く", QStringLiteral("%1 を開けませんでした\n%2").arg(name, refused));
        return false;
    }
    OpenDialog1.FileName = QFileInfo(path).absoluteFilePath();
    return true;
}

void TForm1::OpenSettingsClick()
{
    if (Rendering()) return;
    if (!OpenDialog1.Execute(this, "設定を開く")) return;
    OpenSettingsFile(OpenDialog1.FileName);
}

void TForm1::SaveSettingsClick()
{
    if (Rendering()) return;
    if (!SaveDialog_Settings.Execute(this)) return;
    KalvoSettings settings;
    RunCommand([&] { settings = CurrentSettings(); });
    std::string failure;
    if (!WriteSettingsFile(QFile::encodeName(SaveDialog_Settings.FileName).toStdString(), settings, failure)) {
        ShowMessage("設定を保存", QStringLiteral("設定ファイルを保存できませんでした\n%1").arg(QString::fromStdString(failure)));
    }
}

namespace {
// The first local file a drag carries, or nothing.
QString DroppedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) return url.toLocalFile();
    }
    return {};
}
}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!Rendering() && !DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty() || Rendering()) return;
    event->acceptProposedAction();
    OpenSettingsFile(path);
}
