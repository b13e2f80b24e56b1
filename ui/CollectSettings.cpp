// Everything the user entered goes into Sine before a play or a save. Every
// edit is parsed again, so what takes effect is what the window shows.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "DecimalConversion.h"
#include "EmptyRow.h"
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
    if (number > 0.0) Sine.SetDuration(ComboBox_LDisp_Unit->currentIndex() == 1 ? number * 0.001 : number);
    DispDuration();
    return 0;
}

int TForm1::AmpFromEdit()
{
    AmpRow[0].TransStr();
    Sine.SetAmp(AmpRow[0].GetValue());
    return 0;
}

void TForm1::CollectSettings()
{
    DurationFromEdit();
    AmpFromEdit();
    for (int row = 1; row <= kSignalRows; ++row) {
        const auto s = static_cast<std::uint16_t>(row - 1);
        // The box first: an empty frequency or amplitude mutes the signal whatever it shows.
        if (AmpRow[row].MuteBox->isChecked()) {
            Sine.SetMute(s);
        } else {
            Sine.ClearMute(s);
        }
        FreqRow[row].TransStr();
        if (FreqRow[row].GetValue() > 0.0) {
            Sine.SetFrequency(s, FreqRow[row].GetValue());
        } else {
            Sine.SetFrequency(s, kEmptyRowValue);
            Sine.SetMute(s);
        }
        AmpRow[row].TransStr();
        if (AmpRow[row].GetValue() >= 0.0) {
            Sine.SetAmplitude(s, AmpRow[row].GetValue());
        } else {
            Sine.SetAmplitude(s, kEmptyRowValue);
            Sine.SetMute(s);
        }
    }
}
