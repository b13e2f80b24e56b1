// The window's controls: names, kinds, parents, pixel positions, captions and
// items. Controls are created in tab order (Qt's focus chain follows creation).
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "Controls.h"
#include "KalvoSettings.h"
#include "Kalvo_main.h"
#include "WindowLook.h"

namespace {

// Builds the window's fixed-position controls and stores their pointers in TForm1's fields. Small
// factories create one control each, name it through Named, which hands the same typed pointer
// back, and place it relative to its parent. The constructor runs the Build methods one after
// another, and the events and rows are bound only afterwards, from the fields filled here. The
// parent owns each widget, so the stored pointers are never deleted here. The signal rows are
// assembled in SigRow in three passes: labels, then frequency, then amplitude.
template <typename Control>
Control* Named(Control* control, const QString& name)
{
    control->setObjectName(name);
    return control;
}

// Labels size themselves to their caption; (x, y) is their top left corner.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, int x, int y)
{
    auto* label = Named(new QLabel(caption, parent), name);
    // The font goes in before adjustSize, which measures the caption with the font set at that
    // moment; the other way round a caption could be cut off.
    label->setFont(LabelFont());
    label->adjustSize();
    label->move(x, y);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry)
{
    return Named(MakePushButton(parent, caption, geometry), name);
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setGeometry(geometry);
    return edit;
}

// Children are placed from the group's own top left corner, title included: Label_Tone at (8, 16)
// in the group at (282, 4) lands at (290, 20) of the client area.
QGroupBox* MakeGroup(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry)
{
    auto* group = Named(new QGroupBox(caption, parent), name);
    group->setGeometry(geometry);
    return group;
}

QComboBox* MakeList(QWidget* parent, const QString& name, const QRect& geometry, const QStringList& items)
{
    return Named(MakePickList(parent, geometry, items), name);
}

// The pattern must hold exactly one int conversion, since row is the only argument passed;
// "Label_Sig%02d" with row 3 gives "Label_Sig03".
QString RowName(const char* pattern, int row) { return QString::asprintf(pattern, row); }

// Shared by the labels and both columns, which keeps each row level across its three parents. A
// larger pitch would push row 20 into the buttons below the rows.
constexpr int kRowPitch = 20;  // pixels from one signal row to the next

}  // namespace

// The group comes first because it is the parent of the rest. Its caption starts from kStandardA4,
// as panelReferenceA4_ does.
void TForm1::BuildScalePanel()
{
    GroupBox_Scale =
        MakeGroup(ClientArea, "GroupBox_Scale", ScaleCaption(static_cast<int>(kStandardA4)), QRect(4, 4, 177, 221));
    // The item order is data: NoteString uses the index as a position in "bagfedc", so A is index
    // 1, the one SelectDefaults picks.
    RadioGroup_PName = Named(new RadioGroup(GroupBox_Scale, QRect(4, 16, 41, 129), "幹音",
                                            {"B", "A", "G", "F", "E", "D", "C"}),
                             "RadioGroup_PName");
    RadioGroup_Key = Named(new RadioGroup(GroupBox_Scale, QRect(48, 16, 49, 65), "派生", {"＃", "なし", "♭"}),
                           "RadioGroup_Key");
    // Items run downwards, so the octave is 8 minus the index: index 4 is octave 4.
    RadioGroup_Octave = Named(new RadioGroup(GroupBox_Scale, QRect(100, 16, 73, 145), "オクターブ",
                                             {"8", "7", "6", "5", "4", "3", "2", "1", "0"}),
                              "RadioGroup_Octave");
    RadioGroup_Pitch = Named(new RadioGroup(GroupBox_Scale, QRect(4, 160, 129, 29), "音律", {"平均律", "純正律"}, 2),
                             "RadioGroup_Pitch");
    Label_fSound = MakeLabel(GroupBox_Scale, "Label_fSound", "周波数", 10, 196);
    Edit_fTone = MakeEdit(GroupBox_Scale, "Edit_fTone", QRect(48, 193, 65, 20));
    // The field shows what CalcTonePitch works out from the selections, so typing is shut out.
    Edit_fTone->setReadOnly(true);
    // SelectDefaults uses TFrequency::kUnitHz as an item index, so the items must stay in the
    // order of the unit constants.
    ComboBox_fTone_Unit = MakeList(GroupBox_Scale, "ComboBox_fTone_Unit", QRect(112, 193, 49, 20), {"[Hz]", "[kHz]"});
}

void TForm1::BuildOutputSettings()
{
    GroupBox_Current = MakeGroup(ClientArea, "GroupBox_Current", "出力の設定", QRect(4, 240, 233, 129));
    Label_fSamp = MakeLabel(GroupBox_Current, "Label_fSamp", "サンプリング周波数", 6, 20);
    QStringList rates;
    // Item i is rate i of kWindowRates; the list is drawn from the table, so a rate added there
    // appears here too.
    for (const std::uint32_t rate : kWindowRates) rates << QString::number(rate);
    ComboBox_fSamp = MakeList(GroupBox_Current, "ComboBox_fSamp", QRect(112, 16, 57, 20), rates);
    Label_fSamp_Unit = MakeLabel(GroupBox_Current, "Label_fSamp_Unit", "[Hz]", 172, 20);
    Label_BDisp = MakeLabel(GroupBox_Current, "Label_BDisp", "量子化ビット数", 30, 40);
    ComboBox_nBit = MakeList(GroupBox_Current, "ComboBox_nBit", QRect(112, 36, 57, 20), {"8", "16"});
    Label_bSamp = MakeLabel(GroupBox_Current, "Label_bSamp", "[bit]", 172, 40);
    Label_Amp = MakeLabel(GroupBox_Current, "Label_Amp", "振幅", 80, 60);
    Edit_Amp = MakeEdit(GroupBox_Current, "Edit_Amp", QRect(112, 56, 65, 20));
    // Row 0 hands this list to the same TAmplitude type as the rows' AmpUnit lists, so the items
    // and their order must match those.
    ComboBox_Amp_Unit = MakeList(GroupBox_Current, "ComboBox_Amp_Unit", QRect(172, 56, 49, 20), {"なし", "[%]", "[dB]"});
    TrackBar_Amp = Named(MakeTrackBar(GroupBox_Current, QRect(84, 80, 141, 20)), "TrackBar_Amp");
    Label_LDisp = MakeLabel(GroupBox_Current, "Label_LDisp", "継続時間", 60, 106);
    Edit_LDisp = MakeEdit(GroupBox_Current, "Edit_LDisp", QRect(112, 103, 65, 20));
    ComboBox_LDisp_Unit = MakeList(GroupBox_Current, "ComboBox_LDisp_Unit", QRect(176, 103, 49, 20), {"[s]", "[ms]"});
}

void TForm1::BuildSignalLabels()
{
    // Starts at 1 because row 0 stands for the tone and the overall amplitude and has no entry in
    // SigRow.
    for (int row = 1; row <= kSignalRows; ++row) {
        // "信号 1" … "信号 9" with a blank before the single digit, then "信号10" … "信号20".
        SigRow[row].Label = MakeLabel(ClientArea, RowName("Label_Sig%02d", row), QString::asprintf("信号%2d", row), 244,
                                      38 + kRowPitch * (row - 1));
    }
}

void TForm1::BuildFrequencyColumn()
{
    GroupBox_Frequency = MakeGroup(ClientArea, "GroupBox_Frequency", "周波数", QRect(282, 4, 175, 521));
    Label_Tone = MakeLabel(GroupBox_Frequency, "Label_Tone", "音階", 8, 16);
    Label_Freq_Value = MakeLabel(GroupBox_Frequency, "Label_Freq_Value", "値", 64, 16);
    Label_Freq_Unit = MakeLabel(GroupBox_Frequency, "Label_Freq_Unit", "単位", 112, 16);
    // Finishing this whole column before the amplitude column makes Tab run down all the frequency
    // rows first; merging the two loops would change that.
    for (int row = 1; row <= kSignalRows; ++row) {
        const int y = kRowPitch * (row - 1);
        SignalRowControls& r = SigRow[row];
        // The offsets 32, 30 and 31 centre controls of different heights on one line: 17, 20 and
        // 18 pixels tall, their middles fall at about y + 40.
        r.ToneButton = MakeButton(GroupBox_Frequency, RowName("Button_Sig%02d_Tone", row), "→", QRect(5, 32 + y, 28, 17));
        r.FreqEdit = MakeEdit(GroupBox_Frequency, RowName("Edit_Sig%02d_Freq", row), QRect(36, 30 + y, 65, 20));
        r.FreqUnit = MakeList(GroupBox_Frequency, RowName("ComboBox_Sig%02d_Freq_Unit", row), QRect(100, 30 + y, 49, 20),
                              {"[Hz]", "[kHz]"});
        r.FreqErase =
            MakeButton(GroupBox_Frequency, RowName("Button_Sig%02d_Freq_Erase", row), "×", QRect(150, 31 + y, 20, 18));
    }
    // Row 20 has y = 380, so its edit ends at 30 + 380 + 20 = 430, 4 pixels above these buttons.
    Button_FreqClear = MakeButton(GroupBox_Frequency, "Button_FreqClear", "全消去", QRect(38, 434, 61, 25));
    Button_Freq_Harmonic = MakeButton(GroupBox_Frequency, "Button_Freq_Harmonic", "高調波", QRect(38, 462, 61, 25));
    Button_FreqUnit_Hz = MakeButton(GroupBox_Frequency, "Button_FreqUnit_Hz", "Hz", QRect(102, 434, 45, 25));
    Button_FreqUnit_kHz = MakeButton(GroupBox_Frequency, "Button_FreqUnit_kHz", "kHz", QRect(102, 462, 45, 25));
}

void TForm1::BuildAmplitudeColumn()
{
    // Same top and height as the frequency group, whose right edge is at 282 + 175 = 457. The
    // equal top lets the same row offsets line up in both groups.
    GroupBox_Amp = MakeGroup(ClientArea, "GroupBox_Amp", "振幅（相対値）", QRect(460, 4, 313, 521));
    Label_Amp_Value = MakeLabel(GroupBox_Amp, "Label_Amp_Value", "値", 32, 16);
    Label_Amp_Unit = MakeLabel(GroupBox_Amp, "Label_Amp_Unit", "単位", 72, 16);
    Label_Amp_Bar = MakeLabel(GroupBox_Amp, "Label_Amp_Bar", "調　　整", 202, 16);
    Label_Mute = MakeLabel(GroupBox_Amp, "Label_Mute", "消音", 286, 16);
    for (int row = 1; row <= kSignalRows; ++row) {
        const int y = kRowPitch * (row - 1);
        SignalRowControls& r = SigRow[row];
        r.AmpEdit = MakeEdit(GroupBox_Amp, RowName("Edit_Sig%02d_Amp", row), QRect(4, 30 + y, 65, 20));
        r.AmpUnit = MakeList(GroupBox_Amp, RowName("ComboBox_Sig%02d_Amp_Unit", row), QRect(68, 30 + y, 41, 20),
                             {"なし", "[%]", "[dB]"});
        r.AmpErase = MakeButton(GroupBox_Amp, RowName("Button_Sig%02d_Amp_Erase", row), "×", QRect(110, 31 + y, 20, 18));
        r.AmpUnity = MakeButton(GroupBox_Amp, RowName("Button_Sig%02d_Amp_Unity", row), "1", QRect(132, 31 + y, 20, 18));
        r.AmpBar = Named(MakeTrackBar(GroupBox_Amp, QRect(150, 30 + y, 141, 20)), RowName("TrackBar_Sig%02d_Amp", row));
        // Has no caption of its own; the heading Label_Mute above the column serves all rows.
        r.Mute = Named(new QCheckBox(GroupBox_Amp), RowName("CheckBox_Sig%02d_Mute", row));
        r.Mute->setGeometry(290, 32 + y, 13, 17);
    }
    Button_AmpClear = MakeButton(GroupBox_Amp, "Button_AmpClear", "全消去", QRect(6, 434, 61, 25));
    Button_AmpEqual = MakeButton(GroupBox_Amp, "Button_AmpEqual", "全均等", QRect(6, 462, 61, 25));
    Button_AmpUnit_None = MakeButton(GroupBox_Amp, "Button_AmpUnit_None", "なし", QRect(70, 434, 37, 25));
    Button_AmpUnit_Percent = MakeButton(GroupBox_Amp, "Button_AmpUnit_Percent", "%", QRect(70, 462, 37, 25));
    Button_AmpUnit_dB = MakeButton(GroupBox_Amp, "Button_AmpUnit_dB", "dB", QRect(70, 490, 37, 25));
}

// Runs last of the Build methods, so the player and the save button come after the rows in the tab
// order.
void TForm1::BuildCommands()
{
    MediaPlayer1 = Named(new MediaPlayer(ClientArea, QRect(8, 375, 85, 30)), "MediaPlayer1");
    Button_SavetoFile = MakeButton(ClientArea, "Button_SavetoFile", "ファイルに保存", QRect(100, 380, 89, 25));
    SaveDialog1.DefaultExt = "wav";
    // Caption and pattern are parted by a bar, as in SaveDialog_Settings; OpenDialog1 is given
    // Qt's form with ";;" instead.
    SaveDialog1.Filter = "Windows PCM (*.wav)|*.wav";
}
