// What a screen reader says for each control. The layout's captions stand
// above columns ("値", "単位", "消音") and beside rows ("信号 1"), which a
// reader cannot join up: left to Qt, every control of a column would be named
// after its group box, and twenty mute boxes would all be "振幅（相対値）".
// Each control gets a short name with its row and its role instead; the
// visible texts stay as they are.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "Kalvo_main.h"
#include "SpokenControls.h"

namespace {

void Name(QWidget* control, const QString& name, const QString& description = QString())
{
    control->setAccessibleName(name);
    if (!description.isEmpty()) control->setAccessibleDescription(description);
}

void Name(QComboBox* list, const QString& name) { SetSpokenName(list, name); }

}  // namespace

void TForm1::NameForScreenReaders()
{
    // Labels beside their controls: a reader finds the label of a control
    // through its buddy, and the names below say what the labels say.
    Label_fSound->setBuddy(Edit_fTone);
    Label_fSamp->setBuddy(ComboBox_fSamp);
    Label_BDisp->setBuddy(ComboBox_nBit);
    Label_Amp->setBuddy(Edit_Amp);
    Label_LDisp->setBuddy(Edit_LDisp);

    Name(Edit_fTone, "音階の周波数");
    Name(ComboBox_fTone_Unit, "音階の周波数の単位");
    Name(ComboBox_fSamp, Label_fSamp->text());
    Name(ComboBox_nBit, Label_BDisp->text());
    Name(Edit_Amp, Label_Amp->text());
    Name(ComboBox_Amp_Unit, "振幅の単位");
    Name(TrackBar_Amp, "振幅の調整");
    Name(Edit_LDisp, Label_LDisp->text());
    Name(ComboBox_LDisp_Unit, "継続時間の単位");

    for (int row = 1; row <= kSignalRows; ++row) {
        const SignalRowControls& r = SigRow[row];
        const QString signal = QString("信号 %1").arg(row);
        r.Label->setBuddy(r.FreqEdit);
        Name(r.ToneButton, signal + " に音階の周波数を入れる");
        Name(r.FreqEdit, signal + " 周波数");
        Name(r.FreqUnit, signal + " 周波数の単位");
        Name(r.FreqErase, signal + " の周波数を消す");
        Name(r.AmpEdit, signal + " 振幅");
        Name(r.AmpUnit, signal + " 振幅の単位");
        Name(r.AmpErase, signal + " の振幅を消す");
        Name(r.AmpUnity, signal + " の振幅を 1 にする");
        Name(r.AmpBar, signal + " 振幅の調整");
        Name(r.Mute, signal + " 消音");
    }

    // The bulk buttons: two "全消去" and a "なし" that a radio button shares.
    Name(Button_FreqClear, "周波数を全て消す");
    Name(Button_Freq_Harmonic, "高調波", "信号 2 から 20 に信号 1 の周波数の倍数を入れる");
    Name(Button_FreqUnit_Hz, "周波数の単位を全て Hz にする");
    Name(Button_FreqUnit_kHz, "周波数の単位を全て kHz にする");
    Name(Button_AmpClear, "振幅を全て消す");
    Name(Button_AmpEqual, "振幅を全て 1 にする");
    Name(Button_AmpUnit_None, "振幅の単位を全てなしにする");
    Name(Button_AmpUnit_Percent, "振幅の単位を全て % にする");
    Name(Button_AmpUnit_dB, "振幅の単位を全て dB にする");

    // A bar reads as the figure its row shows, in the row's unit at the time.
    for (int row = 0; row <= kSignalRows; ++row) {
        SetSpokenScale(AmpRow[row].Bar, [this, row] { return AmpRow[row].BarReading(); });
    }
}
