// The program's only window: the scale panel, the output settings, twenty
// signal rows of frequency and amplitude, and the commands to save the tone.
#pragma once

#include <QChar>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ControlEvents.h"
#include "KalvoSettings.h"
#include "MediaPlayer.h"
#include "OpenDialog.h"
#include "PnOcttoFreq.h"
#include "SaveDialog.h"
#include "SynSine.h"
#include "TAmplitude.h"
#include "TFrequency.h"
#include "ToneDocument.h"
#include "TonePicture.h"

class BackgroundRender;
class ChangeWatcher;
class LivePlayer;
struct LiveTone;
class QAction;
class QDialog;
class QMenu;
class QMenuBar;
class QUndoStack;
class QCheckBox;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QResizeEvent;
class QDateTime;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class RadioGroup;
class ToneView;

inline constexpr int kSignalRows = 20;
inline constexpr int kRows = kSignalRows + 1;  // row 0: the tone and the overall amplitude

/// The eleven controls of one signal row (rows 1 to 20).
struct SignalRowControls {
    QLabel* Label = nullptr;
    QPushButton* ToneButton = nullptr;
    QLineEdit* FreqEdit = nullptr;
    QComboBox* FreqUnit = nullptr;
    QPushButton* FreqErase = nullptr;
    QLineEdit* AmpEdit = nullptr;
    QComboBox* AmpUnit = nullptr;
    QPushButton* AmpErase = nullptr;
    QPushButton* AmpUnity = nullptr;
    QSlider* AmpBar = nullptr;
    QCheckBox* Mute = nullptr;
};

class TForm1 : public QWidget {
public:
    explicit TForm1(QWidget* owner = nullptr);
    ~TForm1() override;

    /// Above the client area; the layout's coordinates are the client area's.
    QMenuBar* MenuBar1 = nullptr;
    QWidget* ClientArea = nullptr;
    // The menus' commands.
    QAction* Action_OpenSettings = nullptr;
    QAction* Action_SaveSettings = nullptr;
    QAction* Action_SaveToFile = nullptr;
    QAction* Action_Quit = nullptr;
    QAction* Action_Undo = nullptr;
    QAction* Action_Redo = nullptr;
    QAction* Action_Play = nullptr;
    QAction* Action_Pause = nullptr;
    QAction* Action_Stop = nullptr;
    /// Checked while live playback sounds the rows.
    QAction* Action_Live = nullptr;
    QAction* Action_OtherPitch = nullptr;
    QMenu* ReferenceMenu = nullptr;
    QAction* Action_Help = nullptr;
    QAction* Action_About = nullptr;
    /// Filled with the waveform presets and the reference pitch.
    QMenu* SynthesisMenu = nullptr;
    /// The 合成 menu's 位相: every row's start phase, zero or for a low crest factor.
    QMenu* PhaseMenu = nullptr;
    /// One step per user action that changed what would sound or be saved.
    QUndoStack* UndoStack1 = nullptr;

    // Scale panel "音階".
    QGroupBox* GroupBox_Scale = nullptr;
    RadioGroup* RadioGroup_PName = nullptr;
    RadioGroup* RadioGroup_Key = nullptr;
    RadioGroup* RadioGroup_Octave = nullptr;
    RadioGroup* RadioGroup_Pitch = nullptr;
    QLabel* Label_fSound = nullptr;
    QLineEdit* Edit_fTone = nullptr;
    QComboBox* ComboBox_fTone_Unit = nullptr;
    // Output settings "出力の設定".
    QGroupBox* GroupBox_Current = nullptr;
    QLabel* Label_fSamp = nullptr;
    QComboBox* ComboBox_fSamp = nullptr;
    QLabel* Label_fSamp_Unit = nullptr;
    QLabel* Label_BDisp = nullptr;
    QComboBox* ComboBox_nBit = nullptr;
    QLabel* Label_bSamp = nullptr;
    QLabel* Label_Amp = nullptr;
    QLineEdit* Edit_Amp = nullptr;
    QComboBox* ComboBox_Amp_Unit = nullptr;
    QSlider* TrackBar_Amp = nullptr;
    QLabel* Label_LDisp = nullptr;
    QLineEdit* Edit_LDisp = nullptr;
    QComboBox* ComboBox_LDisp_Unit = nullptr;
    // Frequency column "周波数".
    QGroupBox* GroupBox_Frequency = nullptr;
    QLabel* Label_Tone = nullptr;
    QLabel* Label_Freq_Value = nullptr;
    QLabel* Label_Freq_Unit = nullptr;
    QPushButton* Button_FreqClear = nullptr;
    QPushButton* Button_Freq_Harmonic = nullptr;
    QPushButton* Button_FreqUnit_Hz = nullptr;
    QPushButton* Button_FreqUnit_kHz = nullptr;
    // Amplitude column "振幅（相対値）".
    QGroupBox* GroupBox_Amp = nullptr;
    QLabel* Label_Amp_Value = nullptr;
    QLabel* Label_Amp_Unit = nullptr;
    QLabel* Label_Amp_Bar = nullptr;
    QLabel* Label_Mute = nullptr;
    QPushButton* Button_AmpClear = nullptr;
    QPushButton* Button_AmpEqual = nullptr;
    QPushButton* Button_AmpUnit_None = nullptr;
    QPushButton* Button_AmpUnit_Percent = nullptr;
    QPushButton* Button_AmpUnit_dB = nullptr;
    /// Rows 1 to 20 (index 0 unused): Label_SigNN, Button_SigNN_Tone, Edit_SigNN_Freq, …
    std::array<SignalRowControls, kRows> SigRow{};
    // Below the groups.
    MediaPlayer* MediaPlayer1 = nullptr;
    QPushButton* Button_SavetoFile = nullptr;
    /// The tone seen, in the free corner below the player (and large on demand).
    ToneView* ToneView1 = nullptr;
    SaveDialog SaveDialog1;
    /// Settings files: where they are opened from and saved to.
    OpenDialog OpenDialog1;
    SaveDialog SaveDialog_Settings;

    /// What the user edits; the controls show it.
    ToneDocument Document;
    SynSine Sine;      ///< the sound to render: the document's, as last collected
    SynSine TempSine;  ///< what the temporary playback file holds
    std::array<TFrequency, kRows> FreqRow{};
    std::array<TAmplitude, kRows> AmpRow{};

    void BindRow(int row, QPushButton* toneButton, QLineEdit* freqEdit, QComboBox* freqUnit, QPushButton* freqErase,
                 QLabel* label, QLineEdit* ampEdit, QComboBox* ampUnit, QPushButton* ampErase,
                 QPushButton* unityButton, QSlider* bar, QCheckBox* muteBox);
    void DispDuration();
    void ClearAllFreq();
    void SetAllFreqUnit(int unit);
    void ClearAllAmp();
    void SetAllAmpUnit(int unit);

    // Scale panel.
    void CalcTonePitch(QObject* Sender);
    /// Tunes the scale panel to A4 = hertz for this session (kept within
    /// kMinReferenceA4 to kMaxReferenceA4): the panel's tone is computed anew
    /// and the panel's caption names the reference while it is not 440 Hz.
    void SetReferencePitch(int hertz);
    /// The scale panel's A4 in hertz; 440 at every start.
    int ReferencePitch() const { return Document.ReferencePitch(); }
    // Per-row handlers; the row is the sender's tag.
    void FreqValueExit(QObject* Sender);
    void FreqValueKeyPress(QObject* Sender, QChar Key);
    void FreqUnitChange(QObject* Sender);
    void FreqValueErase(QObject* Sender);
    void ToneFreqValueSet(QObject* Sender);
    void AmpValueExit(QObject* Sender);
    void AmpValueKeyPress(QObject* Sender, QChar Key);
    void AmpBarChange(QObject* Sender);
    void AmpUnitChange(QObject* Sender);
    void AmpValueErase(QObject* Sender);
    void AmpValueUnity(QObject* Sender);
    // Bulk commands.
    void Button_FreqClearClick(QObject* Sender);
    void Button_FreqUnit_HzClick(QObject* Sender);
    void Button_FreqUnit_kHzClick(QObject* Sender);
    void Button_Freq_HarmonicClick(QObject* Sender);

    /// The familiar waveforms, as sums of in-phase sines.
    enum class HarmonicPreset {
        Sawtooth,  ///< every harmonic n at 1/n
        Square,    ///< the odd harmonics at 1/n
        Triangle,  ///< the odd harmonics at 1/n²: a triangle's magnitudes, not its signs
    };
    /// Rows 2 to 20 get the preset's harmonics of row 1 below half the
    /// sampling rate, as the harmonics command gives them, and their
    /// amplitudes relative to row 1's, each shown in its row's unit. Row 1
    /// keeps its values (an empty amplitude becomes 1); the rows past the
    /// last harmonic that fits lose their frequency only. Nothing happens
    /// while row 1 has no frequency.
    void FillHarmonicPreset(HarmonicPreset preset);
    void Button_AmpClearClick(QObject* Sender);
    void Button_AmpEqualClick(QObject* Sender);
    void Button_AmpUnit_NoneClick(QObject* Sender);
    void Button_AmpUnit_PercentClick(QObject* Sender);
    void Button_AmpUnit_dBClick(QObject* Sender);
    // Output settings.
    void ComboBox_fSampChange(QObject* Sender);
    void ComboBox_nBitChange(QObject* Sender);
    void ComboBox_LDisp_UnitChange(QObject* Sender);
    void Edit_LDispExit(QObject* Sender);
    void Edit_LDispKeyPress(QObject* Sender, QChar Key);

    // Collecting the settings into Sine.
    int DurationFromEdit();
    int AmpFromEdit();
    void CollectSettings();

    // Saving.
    void Button_SavetoFileClick(QObject* Sender);

    // Preview playback through a temporary file.
    void MediaPlayer1Click(QObject* Sender, MediaPlayer::MPBtnType Button, bool& DoDefault);
    /// 0 when nothing can be played, kTempFileReady when the player holds
    /// the sound, kTempFilePreparing when it is being rendered and will play
    /// when it is ready.
    int MakeTempFile();
    static constexpr int kTempFileReady = 1;
    static constexpr int kTempFilePreparing = 2;
    void FormClose(QObject* Sender);

    /// Live playback: the rows sound without end and follow every change,
    /// beside the player. On: opens the sound device, or says why it cannot
    /// and stays off. Off: fades out.
    void SetLivePlayback(bool on);
    bool LivePlaying() const;
    /// The player of the live sound, once started; for tests to watch.
    const LivePlayer* Live() const { return live_.get(); }
    /// The tone the rows describe now, as the tone view and live playback take it.
    ToneSnapshot Snapshot() const;
    /// The serial of the tone last handed to live playback (1 for the first).
    std::uint64_t LiveSerial() const { return liveSerial_; }

    /// Whether a save or a preview is being rendered (the user's input to the
    /// window waits meanwhile).
    bool Rendering() const;

    /// What the document holds now.
    DocumentState CaptureState() const;
    /// Puts state into the document, which the controls show; records no step.
    void RestoreState(const DocumentState& state);
    /// Makes what changed since the last step one undoable step; nothing
    /// when nothing changed. Every handler of the user's ends with it.
    void RecordStep();
    /// Runs command as a handler of the user's: one undo step for all it changes.
    void RunCommand(const std::function<void()>& command);

    // Settings files.
    /// What the fields show, typing not yet taken taken first.
    KalvoSettings CurrentSettings();
    /// Shows settings in the fields as if typed, as one undo step; or, when
    /// the window cannot show them, changes nothing and says why.
    QString ApplySettings(const KalvoSettings& settings);
    /// Opens a settings file; a file that cannot be read or shown changes
    /// nothing and gets a message naming the line and what was wrong.
    bool OpenSettingsFile(const QString& path);
    void OpenSettingsClick();
    void SaveSettingsClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    /// The fields keep their values in the document, and every change to it
    /// is shown in the controls.
    void BindDocument();
    /// Shows what changed in the document.
    void ShowDocument(DocumentPart part, std::size_t row);
    void ShowOutputSettings();

    void BuildScalePanel();
    void BuildOutputSettings();
    void BuildSignalLabels();
    void BuildFrequencyColumn();
    void BuildAmplitudeColumn();
    void BuildCommands();
    void BuildMenuBar();
    /// Names every control for screen readers by its row and role; after the rows are bound.
    void NameForScreenReaders();
    void ShowHelp();
    /// Takes the typing of the focused edit, as leaving it would.
    void TakeFocusedEdit();
    void AskReferencePitch();
    void ShowReferenceInMenu();
    void ShowAbout();
    void BindEvents();
    void BindAllRows();
    void SelectDefaults();

    /// Wraps a handler so that it does nothing once the window is being destroyed
    /// (controls can still raise events while the base class tears them down).
    NotifyEvent Handler(void (TForm1::*method)(QObject*));
    KeyPressEvent Handler(void (TForm1::*method)(QObject*, QChar));

public:
    /// Where playback writes its temporary files; empty (the default) means
    /// the current directory.
    void SetTemporaryFolder(const QString& folder) { temporaryFolder_ = folder; }

private:
    /// Deletes the temporary file written last, and tries again every earlier
    /// one that could not be deleted (its directory refused, say).
    void DeleteTempFiles();
    /// The end of a preview's render: open and play it, or say why not.
    void TempFileRendered(const QString& path, int code, int systemError);
    /// Cancels a running render and waits for its thread; a preview it was
    /// writing is deleted with the other temporary files.
    void AbandonRender();

    /// Hands the rows to live playback when they changed.
    void FollowLive();

    std::unique_ptr<LivePlayer> live_;
    /// Told of every change while live playback sounds.
    ChangeWatcher* liveWatcher_ = nullptr;
    std::unique_ptr<LiveTone> liveTone_;  ///< what live playback was last given
    std::uint64_t liveSerial_ = 0;        ///< of the tones given, counted

    bool handlersEnabled_ = true;
    /// Handlers running now: only the outermost records a step.
    int handlerDepth_ = 0;
    /// While undo puts a state back, the handlers its changes raise record nothing.
    bool restoring_ = false;
    /// The state after the last step (or as the window started).
    DocumentState recorded_;
    QDialog* helpWindow_ = nullptr;
    /// The reference the scale panel's tone was last computed at.
    int panelReferenceA4_ = static_cast<int>(kStandardA4);
    /// Saves and previews render here, one at a time, off the window's thread.
    std::unique_ptr<BackgroundRender> render_;
    /// The preview being rendered; empty when none is.
    QString renderingTempPath_;
    /// Full path of the temporary file written last; empty when there is none.
    QString tempFilePath_;
    /// Full paths of earlier temporary files still on disk.
    QStringList undeletedTempFiles_;
    QString temporaryFolder_;
};

/// The three-character note string of the scale panel's selections, as
/// PnOcttoFreq reads it: letter index into "bagfedc" (the order of the items
/// "B" … "C"), accidental index into "snf" (sharp, natural, flat), octave
/// index 0..8 standing for the items "8" down to "0".
std::string NoteString(int letterIndex, int accidentalIndex, int octaveIndex);

/// The scale panel's caption: "音階", with the reference when it is not 440 Hz.
QString ScaleCaption(int referenceA4);

/// The folder for temporary files of a program started from the desktop's
/// menu: $XDG_RUNTIME_DIR/kalvo, else the user's cache folder; created
/// (private to the user) if need be. Empty when neither can be had.
QString MenuTemporaryFolder();

/// "kalvo_temp" + yyyymmddhhmmss + milliseconds (at least two digits) + ".wav".
QString TempFileName(const QDateTime& now);

/// What the user is told when saving fails with a code of WritetoWAVEFile.
QString SaveFailureMessage(int code);
/// A failed write's message, with a second line that names the file and the
/// system's reason (in Japanese, the system's own words in parentheses).
QString SaveFailureText(const QString& message, const QString& path, int systemError);

/// The program's only window, while it exists.
extern TForm1* Form1;
