// The handlers through which the user edits: per-row handlers shared by all
// rows (the row is the sender's tag), the bulk commands, the harmonic series,
// the scale panel and the output settings.
#include <QComboBox>
#include <QLineEdit>

#include <cstdio>

#include "Controls.h"
#include "DecimalConversion.h"
#include "HarmonicSeries.h"
#include "Kalvo_main.h"
#include "NoteName.h"
#include "PnOcttoFreq.h"
#include "Tags.h"

std::string NoteString(int letterIndex, int accidentalIndex, int octaveIndex)
{
    char text[4];
    std::snprintf(text, sizeof text, "%c%c%c", "bagfedc"[letterIndex], "snf"[accidentalIndex], '8' - octaveIndex);
    return text;
}

namespace {
bool IsCommitKey(QChar key) { return key == QChar(kEnterKey) || key == QChar(kTabKey); }
}  // namespace

void TForm1::CalcTonePitch(QObject*)
{
    const std::string note =
        NoteString(RadioGroup_PName->ItemIndex(), RadioGroup_Key->ItemIndex(), RadioGroup_Octave->ItemIndex());
    const auto temperament = static_cast<std::uint8_t>(RadioGroup_Pitch->ItemIndex());
    FreqRow[0].SetValue(PnOcttoFreq(note.c_str(), temperament, referenceA4_));
}

void TForm1::FreqValueExit(QObject* Sender) { FreqRow[GetTag(Sender)].TransStr(); }

void TForm1::FreqValueKeyPress(QObject* Sender, QChar Key)
{
    if (IsCommitKey(Key)) FreqRow[GetTag(Sender)].TransStr();
}

void TForm1::FreqUnitChange(QObject* Sender) { FreqRow[GetTag(Sender)].Display(); }

void TForm1::FreqValueErase(QObject* Sender) { FreqRow[GetTag(Sender)].SetValue(TFrequency::kEmpty); }

void TForm1::ToneFreqValueSet(QObject* Sender)
{
    const int row = GetTag(Sender);
    FreqRow[row].SetValue(FreqRow[0].GetValue());
    // The note is kept with the row for a settings file, as long as the row
    // holds its frequency.
    const NoteName note{"BAGFEDC"[RadioGroup_PName->ItemIndex()], 1 - RadioGroup_Key->ItemIndex(),
                        8 - RadioGroup_Octave->ItemIndex()};
    rowNotes_[row] = RowNote{Spelling(note), RadioGroup_Pitch->ItemIndex() == 1, referenceA4_, FreqRow[row].Edit->text()};
}

void TForm1::AmpValueExit(QObject* Sender) { AmpRow[GetTag(Sender)].TransStr(); }

void TForm1::AmpValueKeyPress(QObject* Sender, QChar Key)
{
    if (IsCommitKey(Key)) AmpRow[GetTag(Sender)].TransStr();
}

void TForm1::AmpBarChange(QObject* Sender) { AmpRow[GetTag(Sender)].BarChanged(); }

void TForm1::AmpUnitChange(QObject* Sender) { AmpRow[GetTag(Sender)].Display(); }

void TForm1::AmpValueErase(QObject* Sender) { AmpRow[GetTag(Sender)].SetValue(TAmplitude::kEmpty); }

void TForm1::AmpValueUnity(QObject* Sender) { AmpRow[GetTag(Sender)].SetValue(1.0); }

void TForm1::Button_FreqClearClick(QObject*) { ClearAllFreq(); }

void TForm1::Button_FreqUnit_HzClick(QObject*) { SetAllFreqUnit(TFrequency::kUnitHz); }

void TForm1::Button_FreqUnit_kHzClick(QObject*) { SetAllFreqUnit(TFrequency::kUnitKHz); }

std::array<int, kRows> TForm1::FillMultiples(int step)
{
    // Row 1 is the fundamental. Its stored value counts, not the edit's text:
    // a click on a command's button leaves the edit, which stores it first.
    std::array<int, kRows> multiples{};
    const double f = FreqRow[1].GetValue();
    if (!(f > 0.0)) return multiples;
    multiples[1] = 1;
    int row = 2;
    for (const Harmonic& harmonic : HarmonicSeries(f, Sine.GetfSamp(), step, kSignalRows - 1)) {
        FreqRow[row].SetValue(harmonic.hertz);
        multiples[row++] = harmonic.number;
    }
    for (; row <= kSignalRows; ++row) FreqRow[row].SetValue(TFrequency::kEmpty);
    return multiples;
}

void TForm1::Button_Freq_HarmonicClick(QObject*) { FillMultiples(1); }

void TForm1::Button_AmpClearClick(QObject*) { ClearAllAmp(); }

void TForm1::Button_AmpEqualClick(QObject*)
{
    for (int row = 1; row <= kSignalRows; ++row) AmpRow[row].SetValue(1.0);
}

void TForm1::Button_AmpUnit_NoneClick(QObject*) { SetAllAmpUnit(TAmplitude::kUnitRatio); }

void TForm1::Button_AmpUnit_PercentClick(QObject*) { SetAllAmpUnit(TAmplitude::kUnitPercent); }

void TForm1::Button_AmpUnit_dBClick(QObject*) { SetAllAmpUnit(TAmplitude::kUnitDecibel); }

void TForm1::ComboBox_fSampChange(QObject*)
{
    Sine.SetfSamp(static_cast<std::uint32_t>(TextToIntDef(ComboBox_fSamp->currentText(), 11025)));
}

void TForm1::ComboBox_nBitChange(QObject*)
{
    Sine.SetnBit(static_cast<std::uint16_t>(TextToIntDef(ComboBox_nBit->currentText(), 16)));
}

void TForm1::ComboBox_LDisp_UnitChange(QObject*) { DispDuration(); }

void TForm1::Edit_LDispExit(QObject*) { DurationFromEdit(); }

void TForm1::Edit_LDispKeyPress(QObject*, QChar Key)
{
    if (IsCommitKey(Key)) DurationFromEdit();
}
