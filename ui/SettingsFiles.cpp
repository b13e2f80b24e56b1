// Settings files (.kalvo) in the window: saved from what the fields show,
// opened as if the user had typed every value (so that what the window shows
// and plays is what a file says), from the file menu, a drop, or the command
// line. Opening is one undo step.
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <variant>

#include "DecimalConversion.h"
#include "KalvoSettings.h"
#include "Kalvo_main.h"
#include "LevelUnits.h"
#include "MessageBox.h"
#include "NoteName.h"
#include "PnOcttoFreq.h"

namespace {

using namespace level_units;

const char* LevelFormat(int unit)
{
    switch (unit) {
    case TAmplitude::kUnitPercent:
        return kPercentFormat;
    case TAmplitude::kUnitDecibel:
        return kDecibelFormat;
    default:
        return kRatioFormat;
    }
}

// The number an edit shows, or nothing when it is empty (or, having been
// taken, cannot be a number).
std::optional<double> ShownNumber(const QLineEdit* edit)
{
    if (edit->text().trimmed().isEmpty()) return std::nullopt;
    try {
        return TextToFloat(edit->text());
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

// Sets an edit's text as the user would type it, and takes it as leaving the edit does.
template <typename Field>
void TypeInto(Field& field, const char* format, double value)
{
    field.Edit->setText(FormatDecimal(format, value));
    field.TransStr();
}

}  // namespace

KalvoSettings TForm1::CurrentSettings()
{
    // Typing not yet taken is taken first, as a play or a save does.
    CollectSettings();
    KalvoSettings settings;
    settings.rate = Sine.GetfSamp();
    settings.bits = Sine.GetnBit();
    settings.amplitudeUnit = static_cast<LevelUnit>(ComboBox_Amp_Unit->currentIndex());
    settings.amplitude = ShownNumber(Edit_Amp).value_or(0.8);
    settings.durationUnit = static_cast<DurationUnit>(ComboBox_LDisp_Unit->currentIndex());
    settings.duration = ShownNumber(Edit_LDisp).value_or(0.5);
    settings.referenceA4 = ReferencePitch();
    for (int row = 1; row <= kSignalRows; ++row) {
        SignalRowSettings& r = settings.rows[row - 1];
        r.frequencyUnit = static_cast<FrequencyUnit>(FreqRow[row].UnitBox->currentIndex());
        const std::optional<RowNote>& note = rowNotes_[row];
        // The shown text decides, as it decides the sound: the field holds it
        // at its display's precision once the settings are collected.
        if (note && FreqRow[row].GetValue() > 0.0 && note->shown == FreqRow[row].Edit->text() &&
            note->referenceA4 == ReferencePitch()) {
            r.note = note->spelling;
            r.justIntonation = note->just;
        } else if (FreqRow[row].GetValue() > 0.0) {
            r.frequency = ShownNumber(FreqRow[row].Edit);
        }
        r.amplitudeUnit = static_cast<LevelUnit>(AmpRow[row].UnitBox->currentIndex());
        if (AmpRow[row].GetValue() >= 0.0) r.amplitude = ShownNumber(AmpRow[row].Edit);
        r.mute = AmpRow[row].MuteBox->isChecked();
    }
    return settings;
}

QString TForm1::ApplySettings(const KalvoSettings& settings)
{
    // What the window cannot show is refused before anything changes.
    const int rateIndex = ComboBox_fSamp->findText(QString::number(settings.rate));
    if (rateIndex < 0) {
        return QStringLiteral("サンプリング周波数 %1 Hz はこのウィンドウでは選べません").arg(settings.rate);
    }
    const int bitsIndex = ComboBox_nBit->findText(QString::number(settings.bits));
    if (bitsIndex < 0) return QStringLiteral("量子化ビット数 %1 はこのウィンドウでは選べません").arg(settings.bits);

    RunCommand([&] {
        SelectRateAndBits(rateIndex, bitsIndex);
        SetReferencePitch(settings.referenceA4);
        ComboBox_LDisp_Unit->setCurrentIndex(static_cast<int>(settings.durationUnit));
        Edit_LDisp->setText(FormatDecimal(kDurationFormat, settings.duration));
        DurationFromEdit();
        const int overallUnit = static_cast<int>(settings.amplitudeUnit);
        ComboBox_Amp_Unit->setCurrentIndex(overallUnit);
        TypeInto(AmpRow[0], LevelFormat(overallUnit), settings.amplitude);
        AmpFromEdit();
        for (int row = 1; row <= kSignalRows; ++row) {
            const SignalRowSettings& r = settings.rows[row - 1];
            const int frequencyUnit = static_cast<int>(r.frequencyUnit);
            FreqRow[row].UnitBox->setCurrentIndex(frequencyUnit);
            const std::optional<NoteName> note = r.note ? ReadNoteName(*r.note) : std::nullopt;
            if (note) {
                // As the scale panel's arrow copies it: the computed frequency itself.
                FreqRow[row].SetValue(
                    NoteHertz(*note, r.justIntonation ? kJustIntonation : kEqualTemperament, settings.referenceA4));
                rowNotes_[row] = RowNote{Spelling(*note), r.justIntonation, settings.referenceA4, FreqRow[row].Edit->text()};
            } else if (r.frequency) {
                TypeInto(FreqRow[row], frequencyUnit == TFrequency::kUnitKHz ? kKilohertzFormat : kHertzFormat,
                         *r.frequency);
            } else {
                FreqRow[row].SetValue(TFrequency::kEmpty);
            }
            const int amplitudeUnit = static_cast<int>(r.amplitudeUnit);
            AmpRow[row].UnitBox->setCurrentIndex(amplitudeUnit);
            if (r.amplitude) {
                TypeInto(AmpRow[row], LevelFormat(amplitudeUnit), *r.amplitude);
            } else {
                AmpRow[row].SetValue(TAmplitude::kEmpty);
            }
            AmpRow[row].MuteBox->setChecked(r.mute);
        }
    });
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
