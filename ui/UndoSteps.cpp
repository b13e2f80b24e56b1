// Undo and redo: every user action that changed what would sound or be saved
// is one step, recorded as the window's state before and after it. Steps are
// taken after the fact (the state since the last step against the state now),
// so a handler needs no knowledge of undo, and an action that changed nothing
// leaves no step.
#include <QCheckBox>
#include <QComboBox>
#include <QUndoStack>

#include "Kalvo_main.h"

namespace {

class StateStep : public QUndoCommand {
public:
    StateStep(TForm1* window, const WindowState& before, const WindowState& after)
        : window_(window), before_(before), after_(after)
    {
    }
    void undo() override { window_->RestoreState(before_); }
    void redo() override
    {
        // Pushing a step redoes it: the window is there already.
        if (pushed_) {
            window_->RestoreState(after_);
        } else {
            pushed_ = true;
        }
    }

private:
    TForm1* window_;
    WindowState before_;
    WindowState after_;
    bool pushed_ = false;
};

}  // namespace

WindowState TForm1::CaptureState() const
{
    WindowState state;
    state.rateIndex = ComboBox_fSamp->currentIndex();
    state.bitsIndex = ComboBox_nBit->currentIndex();
    state.duration = Sine.GetDuration();
    state.durationUnit = ComboBox_LDisp_Unit->currentIndex();
    state.amplitude = AmpRow[0].GetValue();
    state.amplitudeUnit = ComboBox_Amp_Unit->currentIndex();
    for (int row = 1; row <= kSignalRows; ++row) {
        RowState& r = state.rows[row - 1];
        r.frequency = FreqRow[row].GetValue();
        r.frequencyUnit = FreqRow[row].UnitBox->currentIndex();
        r.amplitude = AmpRow[row].GetValue();
        r.amplitudeUnit = AmpRow[row].UnitBox->currentIndex();
        r.mute = AmpRow[row].MuteBox->isChecked();
    }
    return state;
}

void TForm1::RestoreState(const WindowState& state)
{
    // Every value is shown after its unit is set.
    const bool wasRestoring = restoring_;
    restoring_ = true;
    SelectRateAndBits(state.rateIndex, state.bitsIndex);
    Sine.SetDuration(state.duration);
    ComboBox_LDisp_Unit->setCurrentIndex(state.durationUnit);
    DispDuration();
    ComboBox_Amp_Unit->setCurrentIndex(state.amplitudeUnit);
    AmpRow[0].SetValue(state.amplitude);
    Sine.SetAmp(state.amplitude);
    for (int row = 1; row <= kSignalRows; ++row) {
        const RowState& r = state.rows[row - 1];
        FreqRow[row].UnitBox->setCurrentIndex(r.frequencyUnit);
        FreqRow[row].SetValue(r.frequency);
        AmpRow[row].UnitBox->setCurrentIndex(r.amplitudeUnit);
        AmpRow[row].SetValue(r.amplitude);
        AmpRow[row].MuteBox->setChecked(r.mute);
    }
    recorded_ = CaptureState();
    restoring_ = wasRestoring;
}

void TForm1::SelectRateAndBits(int rateIndex, int bitsIndex)
{
    // A list chosen by the program raises no handler: its choice is taken here.
    ComboBox_fSamp->setCurrentIndex(rateIndex);
    ComboBox_fSampChange(ComboBox_fSamp);
    ComboBox_nBit->setCurrentIndex(bitsIndex);
    ComboBox_nBitChange(ComboBox_nBit);
}

void TForm1::RecordStep()
{
    if (restoring_ || UndoStack1 == nullptr) return;
    const WindowState now = CaptureState();
    if (now == recorded_) return;
    UndoStack1->push(new StateStep(this, recorded_, now));
    recorded_ = now;
}
