// The window's construction, start-up defaults, row binding, the bulk row
// operations and the duration display.
#include "Kalvo_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenuBar>
#include <QResizeEvent>
#include <QSlider>
#include <QUndoStack>

#include "BackgroundRender.h"
#include "ChangeWatcher.h"
#include "ControlEvents.h"
#include "Controls.h"
#include "LivePlayer.h"
#include "LiveTone.h"
#include "Tags.h"
#include "ToneView.h"
#include "WindowLook.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* owner) : QWidget(owner), render_(std::make_unique<BackgroundRender>(this))
{
    ApplyWindowLook(this);
    setWindowTitle("正弦波の合成－Synthesize Sine");
    MenuBar1 = new QMenuBar(this);
    MenuBar1->setObjectName("MenuBar1");
    ClientArea = new QWidget(this);
    ClientArea->setObjectName("ClientArea");
    BuildScalePanel();
    BuildOutputSettings();
    BuildSignalLabels();
    BuildFrequencyColumn();
    BuildAmplitudeColumn();
    BuildCommands();
    BindEvents();
    SaveDialog_Settings.DefaultExt = "kalvo";
    SaveDialog_Settings.Filter = "設定ファイル (*.kalvo)|*.kalvo";
    OpenDialog1.Filter = "設定ファイル (*.kalvo);;すべてのファイル (*)";
    setAcceptDrops(true);
    UndoStack1 = new QUndoStack(this);
    BuildMenuBar();
    // The window grows by the menu bar's height; the client area keeps its size.
    PlaceWindow(this, MenuBar1->sizeHint().height());

    BindAllRows();
    BindDocument();
    NameForScreenReaders();
    SelectDefaults();
    // In the free corner below the player; made last and never focused, so
    // the tab order stays as it is.
    ToneView1 = new ToneView(ClientArea, QRect(4, 412, 233, 112), [this] { return Snapshot(); }, Action_Live, this);
    ToneView1->setObjectName("ToneView1");
    // The start is no step (the defaults raised handlers as they were set):
    // undo goes back to it, not before it.
    UndoStack1->clear();
    recorded_ = CaptureState();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int top = MenuBar1->sizeHint().height();
    MenuBar1->setGeometry(0, 0, width(), top);
    ClientArea->setGeometry(0, top, width(), height() - top);
}

TForm1::~TForm1()
{
    // The controls outlive Sine and the fields (the base class destroys them
    // last); whatever they raise from here on must not reach a handler.
    handlersEnabled_ = false;
    // A render reads nothing of the window, but its result would come to it.
    AbandonRender();
    // The view reads the fields: it goes before they do.
    delete ToneView1;
    ToneView1 = nullptr;
    // Normally done by FormClose; also when the window goes without being closed.
    MediaPlayer1->Close();
    delete liveWatcher_;
    liveWatcher_ = nullptr;
    live_.reset();
    DeleteTempFiles();
}

void TForm1::BindAllRows()
{
    BindRow(0, nullptr, Edit_fTone, ComboBox_fTone_Unit, nullptr, Label_fSound, Edit_Amp, ComboBox_Amp_Unit, nullptr,
            nullptr, TrackBar_Amp, nullptr);
    for (int row = 1; row <= kSignalRows; ++row) {
        const SignalRowControls& r = SigRow[row];
        BindRow(row, r.ToneButton, r.FreqEdit, r.FreqUnit, r.FreqErase, r.Label, r.AmpEdit, r.AmpUnit, r.AmpErase,
                r.AmpUnity, r.AmpBar, r.Mute);
    }
}

void TForm1::SelectDefaults()
{
    // The document's defaults are the window's at start.
    const DocumentState defaults;
    Sine.AllocSynSine(defaults.rate, defaults.bits, defaults.duration, kSignalRows, true);
    Edit_LDisp->setAttribute(Qt::WA_InputMethodEnabled, false);

    ComboBox_fTone_Unit->setCurrentIndex(TFrequency::kUnitHz);
    RadioGroup_PName->SetItemIndex(1);   // A
    RadioGroup_Key->SetItemIndex(1);     // natural
    RadioGroup_Octave->SetItemIndex(4);  // 4
    RadioGroup_Pitch->SetItemIndex(0);   // equal temperament
    CalcTonePitch(this);

    Document.Restore(defaults);  // shown in every control
}

void TForm1::BindRow(int row, QPushButton* toneButton, QLineEdit* freqEdit, QComboBox* freqUnit,
                     QPushButton* freqErase, QLabel* label, QLineEdit* ampEdit, QComboBox* ampUnit,
                     QPushButton* ampErase, QPushButton* unityButton, QSlider* bar, QCheckBox* muteBox)
{
    TFrequency& f = FreqRow[row];
    f.ToneButton = toneButton;
    f.Edit = freqEdit;
    f.UnitBox = freqUnit;
    f.EraseButton = freqErase;
    f.Label = label;
    TAmplitude& a = AmpRow[row];
    a.Edit = ampEdit;
    a.UnitBox = ampUnit;
    a.EraseButton = ampErase;
    a.UnityButton = unityButton;
    a.Bar = bar;
    a.MuteBox = muteBox;

    QObject* const controls[] = {toneButton, freqEdit, freqUnit, freqErase, label, ampEdit,
                                 ampUnit,    ampErase, unityButton, bar,      muteBox};
    for (QObject* control : controls) {
        if (control != nullptr) SetTag(control, row);
    }
    // Keys go in as plain characters, never through an input method's composition.
    for (QLineEdit* edit : {freqEdit, ampEdit}) {
        if (edit != nullptr) edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    for (QComboBox* list : {freqUnit, ampUnit}) {
        if (list != nullptr) list->setEditable(false);
    }
}

void TForm1::BindEvents()
{
    for (RadioGroup* group : {RadioGroup_PName, RadioGroup_Key, RadioGroup_Octave, RadioGroup_Pitch}) {
        group->OnClick(Handler(&TForm1::CalcTonePitch));
    }
    OnChange(ComboBox_fTone_Unit, Handler(&TForm1::FreqUnitChange));

    OnChange(ComboBox_fSamp, Handler(&TForm1::ComboBox_fSampChange));
    OnChange(ComboBox_nBit, Handler(&TForm1::ComboBox_nBitChange));
    OnExit(Edit_Amp, Handler(&TForm1::AmpValueExit));
    OnKeyPress(Edit_Amp, Handler(&TForm1::AmpValueKeyPress));
    OnChange(ComboBox_Amp_Unit, Handler(&TForm1::AmpUnitChange));
    OnChange(TrackBar_Amp, Handler(&TForm1::AmpBarChange));
    OnExit(Edit_LDisp, Handler(&TForm1::Edit_LDispExit));
    OnKeyPress(Edit_LDisp, Handler(&TForm1::Edit_LDispKeyPress));
    OnChange(ComboBox_LDisp_Unit, Handler(&TForm1::ComboBox_LDisp_UnitChange));

    for (int row = 1; row <= kSignalRows; ++row) {
        const SignalRowControls& r = SigRow[row];
        OnClick(r.ToneButton, Handler(&TForm1::ToneFreqValueSet));
        OnExit(r.FreqEdit, Handler(&TForm1::FreqValueExit));
        OnKeyPress(r.FreqEdit, Handler(&TForm1::FreqValueKeyPress));
        OnChange(r.FreqUnit, Handler(&TForm1::FreqUnitChange));
        OnClick(r.FreqErase, Handler(&TForm1::FreqValueErase));
        OnExit(r.AmpEdit, Handler(&TForm1::AmpValueExit));
        OnKeyPress(r.AmpEdit, Handler(&TForm1::AmpValueKeyPress));
        OnChange(r.AmpUnit, Handler(&TForm1::AmpUnitChange));
        OnClick(r.AmpErase, Handler(&TForm1::AmpValueErase));
        OnClick(r.AmpUnity, Handler(&TForm1::AmpValueUnity));
        OnChange(r.AmpBar, Handler(&TForm1::AmpBarChange));
    }
    OnClick(Button_FreqClear, Handler(&TForm1::Button_FreqClearClick));
    OnClick(Button_Freq_Harmonic, Handler(&TForm1::Button_Freq_HarmonicClick));
    OnClick(Button_FreqUnit_Hz, Handler(&TForm1::Button_FreqUnit_HzClick));
    OnClick(Button_FreqUnit_kHz, Handler(&TForm1::Button_FreqUnit_kHzClick));
    OnClick(Button_AmpClear, Handler(&TForm1::Button_AmpClearClick));
    OnClick(Button_AmpEqual, Handler(&TForm1::Button_AmpEqualClick));
    OnClick(Button_AmpUnit_None, Handler(&TForm1::Button_AmpUnit_NoneClick));
    OnClick(Button_AmpUnit_Percent, Handler(&TForm1::Button_AmpUnit_PercentClick));
    OnClick(Button_AmpUnit_dB, Handler(&TForm1::Button_AmpUnit_dBClick));
    OnClick(Button_SavetoFile, Handler(&TForm1::Button_SavetoFileClick));
    MediaPlayer1->OnClick([this](QObject* sender, MediaPlayer::MPBtnType button, bool& doDefault) {
        RunCommand([&] { MediaPlayer1Click(sender, button, doDefault); });
    });
    // The mute boxes have no handler of their own: a click is a step.
    for (int row = 1; row <= kSignalRows; ++row) {
        connect(SigRow[row].Mute, &QCheckBox::clicked, this, [this] { RunCommand([] {}); });
    }
}
