// The document in the window's controls: each field keeps its value in the
// document, every change to the document is shown where it belongs, and
// before a play or a save the typing not yet taken goes into it and its sound
// into Sine. What takes effect is what the window shows.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include "ChangeWatcher.h"
#include "DecimalConversion.h"
#include "Kalvo_main.h"
#include "LevelUnits.h"
#include "MessageBox.h"
#include "Tags.h"
#include "ToneView.h"

void TForm1::BindDocument()
{
    AmpRow[0].Bind([this] { return Document.State().amplitude; },
                   [this](double v) { Document.SetOverallAmplitude(v); });
    for (int row = 1; row <= kSignalRows; ++row) {
        const auto k = static_cast<std::size_t>(row - 1);
        FreqRow[row].Bind([this, k] { return Document.Row(k).frequency; },
                          [this, k](double v) { Document.SetFrequency(k, v); });
        AmpRow[row].Bind([this, k] { return Document.Row(k).amplitude; },
                         [this, k](double v) { Document.SetAmplitude(k, v); });
        // A box checked by a click or by the program: the document has it either way.
        connect(AmpRow[row].MuteBox, &QCheckBox::toggled, this, [this, k](bool on) {
            if (handlersEnabled_) Document.SetMute(k, on);
        });
    }
    // A list set by the program (undo, a settings file, a test) takes effect
    // as a pick does; a pick also makes an undo step.
    const auto follow = [this](QComboBox* list, void (TForm1::*handler)(QObject*)) {
        connect(list, &QComboBox::currentIndexChanged, this, [this, list, handler] {
            if (handlersEnabled_) (this->*handler)(list);
        });
    };
    follow(ComboBox_fSamp, &TForm1::ComboBox_fSampChange);
    follow(ComboBox_nBit, &TForm1::ComboBox_nBitChange);
    follow(ComboBox_LDisp_Unit, &TForm1::ComboBox_LDisp_UnitChange);
    follow(ComboBox_fTone_Unit, &TForm1::FreqUnitChange);
    for (int row = 0; row <= kSignalRows; ++row) {
        follow(AmpRow[row].UnitBox, &TForm1::AmpUnitChange);
        if (row > 0) follow(FreqRow[row].UnitBox, &TForm1::FreqUnitChange);
    }
    Document.Listen([this](DocumentPart part, std::size_t row) { ShowDocument(part, row); });
}

// The lists' handlers: a pick, or a choice the program made, goes into the document.
void TForm1::FreqUnitChange(QObject* Sender)
{
    const int row = GetTag(Sender);
    if (row == 0) {
        FreqRow[0].Display();  // the scale panel's tone, which the document does not hold
    } else {
        Document.SetFrequencyUnit(row - 1, static_cast<FrequencyUnit>(FreqRow[row].UnitBox->currentIndex()));
    }
}

void TForm1::AmpUnitChange(QObject* Sender)
{
    const int row = GetTag(Sender);
    const auto unit = static_cast<LevelUnit>(AmpRow[row].UnitBox->currentIndex());
    if (row == 0) {
        Document.SetOverallAmplitudeUnit(unit);
    } else {
        Document.SetAmplitudeUnit(row - 1, unit);
    }
}

void TForm1::ComboBox_fSampChange(QObject*)
{
    Document.SetRate(static_cast<std::uint32_t>(TextToIntDef(ComboBox_fSamp->currentText(), 11025)));
}

void TForm1::ComboBox_nBitChange(QObject*)
{
    Document.SetBits(static_cast<std::uint16_t>(TextToIntDef(ComboBox_nBit->currentText(), 16)));
}

void TForm1::ComboBox_LDisp_UnitChange(QObject*)
{
    Document.SetDurationUnit(static_cast<DurationUnit>(ComboBox_LDisp_Unit->currentIndex()));
}

void TForm1::ShowDocument(DocumentPart part, std::size_t row)
{
    // A list set here to what the document holds raises its handler, which
    // finds the document holding it already: the change ends there.
    const DocumentRow& r = Document.Row(row);
    const int shown = static_cast<int>(row) + 1;
    switch (part) {
    case DocumentPart::Frequency:
        FreqRow[shown].UnitBox->setCurrentIndex(static_cast<int>(r.frequencyUnit));
        FreqRow[shown].Display();
        break;
    case DocumentPart::Amplitude:
        AmpRow[shown].UnitBox->setCurrentIndex(static_cast<int>(r.amplitudeUnit));
        AmpRow[shown].Display();
        break;
    case DocumentPart::Mute:
        AmpRow[shown].MuteBox->setChecked(r.mute);
        break;
    case DocumentPart::Phase:
        // No control shows a phase: the tone view and live playback are told directly.
        if (ToneView1 != nullptr) ToneView1->NotifyChange();
        if (liveWatcher_ != nullptr) liveWatcher_->Notify();
        break;
    case DocumentPart::Output:
        ShowOutputSettings();
        break;
    }
}

void TForm1::ShowOutputSettings()
{
    const DocumentState& state = Document.State();
    // The document holds only what the lists offer (a settings file with
    // another rate is refused before it is opened); a list keeps its item otherwise.
    const auto select = [](QComboBox* list, int value) {
        if (const int item = list->findText(QString::number(value)); item >= 0) list->setCurrentIndex(item);
    };
    select(ComboBox_fSamp, static_cast<int>(state.rate));
    select(ComboBox_nBit, state.bits);
    ComboBox_LDisp_Unit->setCurrentIndex(static_cast<int>(state.durationUnit));
    DispDuration();
    ComboBox_Amp_Unit->setCurrentIndex(static_cast<int>(state.amplitudeUnit));
    AmpRow[0].Display();
    // The render's own copy follows, so that what reads it between collects
    // (the tone view, a test) sees the output settings shown.
    Sine.SetfSamp(state.rate);
    Sine.SetnBit(state.bits);
    Sine.SetDuration(state.duration);
    Sine.SetAmp(state.amplitude);
    if (Document.ReferencePitch() != panelReferenceA4_) {
        GroupBox_Scale->setTitle(ScaleCaption(Document.ReferencePitch()));
        CalcTonePitch(GroupBox_Scale);
        if (ReferenceMenu != nullptr) ShowReferenceInMenu();
    }
}

void TForm1::DispDuration()
{
    const DocumentState& state = Document.State();
    const bool milliseconds = state.durationUnit == DurationUnit::Milliseconds;
    Edit_LDisp->setText(
        FormatDecimal(level_units::kDurationFormat, milliseconds ? state.duration * 1000.0 : state.duration));
}

void TForm1::ClearAllFreq() { Document.ClearFrequencies(); }

void TForm1::SetAllFreqUnit(int unit)
{
    if (unit != TFrequency::kUnitHz && unit != TFrequency::kUnitKHz) return;
    Document.SetAllFrequencyUnits(static_cast<FrequencyUnit>(unit));
}

void TForm1::ClearAllAmp() { Document.ClearAmplitudes(); }

void TForm1::SetAllAmpUnit(int unit)
{
    if (unit < TAmplitude::kUnitRatio || unit > TAmplitude::kUnitDecibel) return;
    Document.SetAllAmplitudeUnits(static_cast<LevelUnit>(unit));
}

ToneSnapshot TForm1::Snapshot() const { return SnapshotOf(Document.Sound(), Sine.GetAmp()); }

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
        Sine.SetPhase(s, signal.phase);
        if (signal.muted) {
            Sine.SetMute(s);
        } else {
            Sine.ClearMute(s);
        }
    }
}
