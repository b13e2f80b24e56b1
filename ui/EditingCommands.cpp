// The handlers through which the user edits: per-row handlers shared by all
// rows (the row is the sender's tag), the bulk commands and the harmonic
// series. The lists' handlers are the document view's.
#include <QLineEdit>


#include "Controls.h"
#include "Kalvo_main.h"
#include "NoteName.h"
#include "Tags.h"

namespace {
bool IsCommitKey(QChar key) { return key == QChar(kEnterKey) || key == QChar(kTabKey); }
}  // namespace

void TForm1::FreqValueExit(QObject* Sender) { FreqRow[GetTag(Sender)].TransStr(); }

void TForm1::FreqValueKeyPress(QObject* Sender, QChar Key)
{
    if (IsCommitKey(Key)) FreqRow[GetTag(Sender)].TransStr();
}

void TForm1::FreqValueErase(QObject* Sender) { FreqRow[GetTag(Sender)].SetValue(TFrequency::kEmpty); }

void TForm1::ToneFreqValueSet(QObject* Sender)
{
    const int row = GetTag(Sender);
    // The note is kept with the row for a settings file, as long as the row
    // holds its frequency.
    const NoteName note{"BAGFEDC"[RadioGroup_PName->ItemIndex()], 1 - RadioGroup_Key->ItemIndex(),
                        8 - RadioGroup_Octave->ItemIndex()};
    Document.SetNote(row - 1, Spelling(note), RadioGroup_Pitch->ItemIndex() == 1, FreqRow[0].GetValue());
}

void TForm1::AmpValueExit(QObject* Sender) { AmpRow[GetTag(Sender)].TransStr(); }

void TForm1::AmpValueKeyPress(QObject* Sender, QChar Key)
{
    if (IsCommitKey(Key)) AmpRow[GetTag(Sender)].TransStr();
}

void TForm1::AmpBarChange(QObject* Sender) { AmpRow[GetTag(Sender)].BarChanged(); }

void TForm1::AmpValueErase(QObject* Sender) { AmpRow[GetTag(Sender)].SetValue(TAmplitude::kEmpty); }

void TForm1::AmpValueUnity(QObject* Sender) { AmpRow[GetTag(Sender)].SetValue(1.0); }

void TForm1::Button_FreqClearClick(QObject*) { ClearAllFreq(); }

void TForm1::Button_FreqUnit_HzClick(QObject*) { SetAllFreqUnit(TFrequency::kUnitHz); }

void TForm1::Button_FreqUnit_kHzClick(QObject*) { SetAllFreqUnit(TFrequency::kUnitKHz); }

void TForm1::Button_Freq_HarmonicClick(QObject*) { Document.FillMultiples(1); }

void TForm1::Button_AmpClearClick(QObject*) { ClearAllAmp(); }

void TForm1::Button_AmpEqualClick(QObject*)
{
    Document.SetAllAmplitudesToOne();
}

void TForm1::Button_AmpUnit_NoneClick(QObject*) { SetAllAmpUnit(TAmplitude::kUnitRatio); }

void TForm1::Button_AmpUnit_PercentClick(QObject*) { SetAllAmpUnit(TAmplitude::kUnitPercent); }

void TForm1::Button_AmpUnit_dBClick(QObject*) { SetAllAmpUnit(TAmplitude::kUnitDecibel); }

void TForm1::Edit_LDispExit(QObject*) { DurationFromEdit(); }

void TForm1::Edit_LDispKeyPress(QObject*, QChar Key)
{
    if (IsCommitKey(Key)) DurationFromEdit();
}
