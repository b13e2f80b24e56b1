// Everything the user entered goes into Sine before a play or a save. Every
// edit is parsed again, so what takes effect is what the window shows.
#include <QComboBox>
#include <QLineEdit>

#include "DecimalConversion.h"
#include "Kalvo_main.h"
#include "MessageBox.h"


int TForm1::DurationFromEdit()
{
    double number = 0.0;
    try {
        number = TextToFloat(Edit_LDisp->text());
    } catch (const ConversionError& error) {
        ShowMessage("Edit_LDispExit", QStringLiteral("継続時間が不正です\n") + error.Message());
        return -1;
    }
    if (number > 0.0) {
        Document.SetDuration(Document.State().durationUnit == DurationUnit::Milliseconds ? number * 0.001 : number);
    }
    DispDuration();
    return 0;
}

int TForm1::AmpFromEdit()
{
    AmpRow[0].TransStr();
    return 0;
}

void TForm1::CollectSettings()
{
    // Typing not yet taken goes into the document first.
    DurationFromEdit();
    AmpFromEdit();
    for (int row = 1; row <= kSignalRows; ++row) {
        FreqRow[row].TransStr();
        AmpRow[row].TransStr();
    }
    const SoundRequest sound = Document.Sound();
    Sine.SetfSamp(sound.rate);
    Sine.SetnBit(sound.bits);
    Sine.SetDuration(sound.duration);
    Sine.SetAmp(sound.amplitude);
    for (int row = 1; row <= kSignalRows; ++row) {
        const auto s = static_cast<std::uint16_t>(row - 1);
        const SoundRow& signal = sound.rows[s];
        Sine.SetFrequency(s, signal.frequency);
        Sine.SetAmplitude(s, signal.ratio);
        if (signal.muted) {
            Sine.SetMute(s);
        } else {
            Sine.ClearMute(s);
        }
    }
}
