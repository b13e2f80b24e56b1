// The menu bar: the commands of the window's buttons and of the keyboard
// conventions every desktop program has (open, save, quit, undo, help), with
// Japanese captions and access keys.
#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QDialog>
#include <QInputDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include "Kalvo_main.h"
#include "PnOcttoFreq.h"

namespace {

// Builds the window's menus and ties each command to the code that carries it out, in several
// cases by clicking the button that already does the job. Commands that rewrite the rows first
// pass through TakeFocusedEdit, so that a value still being typed is entered before they work on
// it. Check marks follow the state they show: SetLivePlayback sets the live one,
// ShowReferenceInMenu the pitch ones. Key presses take a path of their own, since a focused edit
// may claim Ctrl+Z or Ctrl+Y before the menu's shortcut sees it.
QAction* AddCommand(QMenu* menu, const QString& caption, const QList<QKeySequence>& keys = {})
{
    QAction* action = menu->addAction(caption);
    action->setShortcuts(keys);
    // The window's own shortcuts, also while focus is in any of its controls.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

// An edit takes Ctrl+Z and Ctrl+Y for its own typing; once it has nothing of
// its own to undo or redo, they go to the window's undo and redo.
class EditUndoPassage : public QObject {
public:
    using QObject::QObject;

protected:
    // Qt sends ShortcutOverride to the focused widget before it looks for a shortcut; if the
    // widget accepts it, the key goes to the widget as ordinary typing. After "44" is typed,
    // Ctrl+Z is the edit's; once that is undone and isUndoAvailable() is false, the next Ctrl+Z
    // reaches Action_Undo.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* edit = qobject_cast<QLineEdit*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (edit == nullptr) return false;
        const bool undo = key->matches(QKeySequence::Undo);
        // The platform's standard redo keys need not include Ctrl+Y, which the menu binds
        // everywhere, so it is tested by itself.
        const bool redo = key->matches(QKeySequence::Redo) ||
                          key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
        if ((undo && !edit->isUndoAvailable()) || (redo && !edit->isRedoAvailable())) {
            // Both steps are needed: ignoring leaves the key free for the shortcut, and returning
            // true keeps the event from the edit, which would accept it.
            event->ignore();
            return true;
        }
        return false;
    }
};

// Shown by ShowHelp as HTML in UTF-8. The key table and the pitch range are plain text, not
// derived from the code, so a change to a shortcut in BuildMenuBar has to be made here too.
const char kHelpText[] = R"(<h2>正弦波の合成の使い方</h2>
<p>最大 20 個の正弦波を足し合わせた音を作り、再生するか WAVE ファイルに保存します。</p>
<h3>信号</h3>
<ul>
<li>各行に周波数 (Hz または kHz) と相対振幅 (比、% または dB) を入力し、Tab か Enter で確定します。
スライダーでも振幅を変えられます。</li>
<li>「ミュート」にチェックを入れた行、周波数か振幅が空の行は鳴りません。</li>
<li>鳴る信号の和は最大値がフルスケールになるよう正規化され、「出力の設定」の振幅を掛けられます。</li>
<li>全角の数字・符号・小数点も入力できます。</li>
</ul>
<h3>音階</h3>
<p>音名・派生・オクターブ・音律を選ぶと周波数が表示されます。各行の「→」ボタンでその行に写せます。
基準ピッチ (A4) は「合成」メニューで 415 Hz から 466 Hz まで選べます (起動時は 440 Hz)。</p>
<h3>まとめて入力</h3>
<p>「高調波」は 1 行目の周波数の倍数を 2〜20 行目に入れます (サンプリング周波数の半分未満まで)。
「合成」メニューののこぎり波・矩形波・三角波は、周波数と振幅の両方を入れます。
三角波は 3、7、11… 倍の行を半周期ずらして (位相 180°) 始め、三角波の形にします。</p>
<h3>位相</h3>
<p>どの行も位相 0 から始まります。「合成」メニューの「位相」の「低クレストファクタ」は、鳴る行の開始位相を
和のピークが低くなるように選び (同じ信号にはいつも同じ位相)、クリップさせずに大きなエネルギーの試験信号を作れます。
「ゼロ」で全ての行を位相 0 に戻します。位相は設定ファイルに保存され、元に戻せます。</p>
<h3>再生と保存</h3>
<p>プレーヤーのボタン (またはメニューの「再生」) で試聴し、「ファイルに保存」で WAVE ファイルに書き出します。</p>
<p>「再生」メニューの「ライブ再生」(F8) を入れると、切るまで音が鳴り続け、値を変えるとすぐにその音になります
(周波数は位相を保ったまま、振幅は短いランプで変わります)。音量はファイルと同じです。</p>
<h3>設定ファイル</h3>
<p>「ファイル」メニューの「設定を保存」で、全ての行と出力の設定を .kalvo ファイル (テキスト) に保存し、
「設定を開く」で読み込めます。ファイルをウィンドウにドロップしても開けます。
同じファイルはコマンド <code>kalvo-render --settings ファイル</code> でも同じ音になります。</p>
<h3>元に戻す</h3>
<p>値の変更、一括操作、ファイルを開く操作は「編集」メニューの「元に戻す」(Ctrl+Z) で取り消し、
「やり直し」(Ctrl+Y) でやり直せます。</p>
<h3>キー操作</h3>
<table>
<tr><td>Ctrl+O</td><td>設定を開く</td></tr>
<tr><td>Ctrl+Shift+S</td><td>設定を保存</td></tr>
<tr><td>Ctrl+S</td><td>ファイルに保存 (WAVE)</td></tr>
<tr><td>Ctrl+Q</td><td>終了</td></tr>
<tr><td>Ctrl+Z / Ctrl+Y</td><td>元に戻す / やり直し</td></tr>
<tr><td>F5 / F6 / F7</td><td>再生 / 一時停止 / 停止</td></tr>
<tr><td>F8</td><td>ライブ再生の入／切</td></tr>
<tr><td>F1</td><td>この説明</td></tr>
</table>
)";

}  // namespace

// Meant to run once, after MenuBar1, UndoStack1 and the edits inside ClientArea exist; a second
// call would add every menu again.
void TForm1::BuildMenuBar()
{
    QMenu* file = MenuBar1->addMenu("ファイル(&F)");
    Action_OpenSettings = AddCommand(file, "設定を開く(&O)...", {QKeySequence(Qt::CTRL | Qt::Key_O)});
    Action_SaveSettings = AddCommand(file, "設定を保存(&S)...", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    Action_SaveToFile = AddCommand(file, "ファイルに保存(&W)...", {QKeySequence(Qt::CTRL | Qt::Key_S)});
    file->addSeparator();
    Action_Quit = AddCommand(file, "終了(&X)", {QKeySequence(Qt::CTRL | Qt::Key_Q)});

    QMenu* edit = MenuBar1->addMenu("編集(&E)");
    Action_Undo = AddCommand(edit, "元に戻す(&U)", {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    Action_Redo = AddCommand(edit, "やり直し(&R)",
                             {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // canUndoChanged and canRedoChanged report changes only, so an empty stack would leave both
    // commands enabled until the first edit.
    Action_Undo->setEnabled(false);
    Action_Redo->setEnabled(false);

    // Function keys: every letter, digit, space and arrow is an edit's.
    QMenu* play = MenuBar1->addMenu("再生(&P)");
    Action_Play = AddCommand(play, "再生(&P)", {QKeySequence(Qt::Key_F5)});
    Action_Pause = AddCommand(play, "一時停止(&A)", {QKeySequence(Qt::Key_F6)});
    Action_Stop = AddCommand(play, "停止(&S)", {QKeySequence(Qt::Key_F7)});
    play->addSeparator();
    Action_Live = AddCommand(play, "ライブ再生(&L)", {QKeySequence(Qt::Key_F8)});
    // A click flips the check before triggered is sent, so the handler receives the wanted state;
    // SetLivePlayback takes the check back if the start fails.
    Action_Live->setCheckable(true);

    SynthesisMenu = MenuBar1->addMenu("合成(&C)");
    struct Preset {
        const char* caption;
        HarmonicPreset preset;
    };
    // The handler copies the preset, because the list that p refers to is gone when the command is
    // chosen.
    for (const Preset& p : {Preset{"のこぎり波(&S)", HarmonicPreset::Sawtooth}, Preset{"矩形波(&Q)", HarmonicPreset::Square},
                            Preset{"三角波(&T)", HarmonicPreset::Triangle}}) {
        QAction* action = AddCommand(SynthesisMenu, p.caption);
        // A menu opening does not take the edit's typing: the command does, first.
        connect(action, &QAction::triggered, this, [this, preset = p.preset] {
            RunCommand([this, preset] {
                TakeFocusedEdit();
                FillHarmonicPreset(preset);
            });
        });
    }
    // Every row's start phase at once, as one step to undo.
    QMenu* phases = SynthesisMenu->addMenu("位相(&H)");
    struct Phases {
        const char* caption;
        RowPhases phases;
    };
    for (const Phases& p : {Phases{"ゼロ(&Z)", RowPhases::Zero}, Phases{"低クレストファクタ(&L)", RowPhases::LowCrest}}) {
        QAction* action = AddCommand(phases, p.caption);
        connect(action, &QAction::triggered, this, [this, rule = p.phases] {
            RunCommand([this, rule] {
                // Which rows sound decides the low-crest phases, so a typed value has to be in its
                // row before they are chosen.
                TakeFocusedEdit();
                Document.SetPhases(rule);
            });
        });
    }
    PhaseMenu = phases;
    SynthesisMenu->addSeparator();
    QMenu* reference = SynthesisMenu->addMenu("基準ピッチ A4(&P)");
    // The group is exclusive: checking one pitch unchecks the others, "other" included.
    auto* pitches = new QActionGroup(this);
    for (const int hertz : {440, 442, 443}) {
        QAction* action = reference->addAction(QStringLiteral("%1 Hz").arg(hertz));
        action->setCheckable(true);
        // setChecked does not send triggered, so this marks the item without calling
        // SetReferencePitch.
        action->setChecked(hertz == 440);
        // ShowReferenceInMenu finds the item by this number; Action_OtherPitch carries none and is
        // therefore passed over there.
        action->setData(hertz);
        pitches->addAction(action);
        connect(action, &QAction::triggered, this, [this, hertz] { SetReferencePitch(hertz); });
    }
    Action_OtherPitch = reference->addAction("その他(&O)...");
    Action_OtherPitch->setCheckable(true);
    pitches->addAction(Action_OtherPitch);
    connect(Action_OtherPitch, &QAction::triggered, this, [this] { AskReferencePitch(); });
    ReferenceMenu = reference;

    QMenu* help = MenuBar1->addMenu("ヘルプ(&H)");
    Action_Help = AddCommand(help, "使い方(&H)", {QKeySequence(Qt::Key_F1)});
    Action_About = AddCommand(help, "バージョン情報(&A)");

    // What the buttons do, by way of the buttons: the same handlers, the same steps.
    connect(Action_OpenSettings, &QAction::triggered, this, [this] { OpenSettingsClick(); });
    connect(Action_SaveSettings, &QAction::triggered, this, [this] { SaveSettingsClick(); });
    // click() does nothing on a disabled button, so the command is refused whenever the button is.
    connect(Action_SaveToFile, &QAction::triggered, this, [this] { Button_SavetoFile->click(); });
    // Closing the window runs closeEvent, and with it the same cleanup as the title bar's close
    // button.
    connect(Action_Quit, &QAction::triggered, this, [this] { close(); });
    connect(Action_Play, &QAction::triggered, this, [this] { MediaPlayer1->Button(MediaPlayer::btPlay)->click(); });
    connect(Action_Pause, &QAction::triggered, this, [this] { MediaPlayer1->Button(MediaPlayer::btPause)->click(); });
    connect(Action_Stop, &QAction::triggered, this, [this] { MediaPlayer1->Button(MediaPlayer::btStop)->click(); });
    connect(Action_Live, &QAction::triggered, this, [this](bool on) { SetLivePlayback(on); });
    connect(Action_Undo, &QAction::triggered, this, [this] { UndoStack1->undo(); });
    connect(Action_Redo, &QAction::triggered, this, [this] { UndoStack1->redo(); });
    connect(UndoStack1, &QUndoStack::canUndoChanged, Action_Undo, &QAction::setEnabled);
    connect(UndoStack1, &QUndoStack::canRedoChanged, Action_Redo, &QAction::setEnabled);
    connect(Action_Help, &QAction::triggered, this, [this] { ShowHelp(); });
    connect(Action_About, &QAction::triggered, this, [this] { ShowAbout(); });

    // One filter serves all edits and is owned by the window. The search happens here once, so an
    // edit created later has to be given the filter separately.
    auto* passage = new EditUndoPassage(this);
    for (QLineEdit* edit : ClientArea->findChildren<QLineEdit*>()) edit->installEventFilter(passage);
}

// Does nothing when the focus is elsewhere or in another window, such as a dialog's edit.
void TForm1::TakeFocusedEdit()
{
    // The edit's own exit handler, as leaving it would run.
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (edit == nullptr || edit->window() != this) return;
    // Row 0 is the scale panel's, whose frequency CalcTonePitch fills in, so its frequency edit is
    // skipped; the signal rows run from 1 to kSignalRows inclusive.
    for (int row = 0; row <= kSignalRows; ++row) {
        if (edit == FreqRow[row].Edit && row > 0) FreqValueExit(edit);
        if (edit == AmpRow[row].Edit) AmpValueExit(edit);
    }
    if (edit == Edit_LDisp) Edit_LDispExit(edit);
}

// getInt returns a number even when canceled, so only ok tells whether one was chosen.
void TForm1::AskReferencePitch()
{
    bool ok = false;
    const int hertz = QInputDialog::getInt(this, "基準ピッチ", "A4 の周波数 [Hz] (415〜466):", ReferencePitch(),
                                           kMinReferenceA4, kMaxReferenceA4, 1, &ok);
    if (ok) SetReferencePitch(hertz);
    // Needed after a cancel too: the click has already moved the check to "other". With 442 Hz in
    // use, canceling brings it back to 442; entering 443 checks the listed 443 item.
    ShowReferenceInMenu();
}

void TForm1::ShowHelp()
{
    // Built at the first call and kept: closing the dialog only hides it, so a later call shows
    // the same one, which the window owns.
    if (helpWindow_ == nullptr) {
        helpWindow_ = new QDialog(this);
        helpWindow_->setObjectName("HelpWindow");
        helpWindow_->setWindowTitle("使い方");
        auto* text = new QTextBrowser(helpWindow_);
        text->setAccessibleName("使い方");
        text->setHtml(QString::fromUtf8(kHelpText));
        auto* layout = new QVBoxLayout(helpWindow_);
        layout->addWidget(text);
        helpWindow_->resize(560, 600);
    }
    helpWindow_->show();
    // show() alone leaves a help window that is already open behind the others.
    helpWindow_->raise();
    helpWindow_->activateWindow();
}

void TForm1::ShowAbout()
{
    QString why;
    // An empty version means the library could not be loaded, and why then holds the reason.
    const QString sdl = MediaPlayer::AudioLibraryVersion(why);
    // The box shows this as HTML, hence the escaping of the reason. All four values go into one
    // arg() call, so a "%1" inside one of them is not taken for a placeholder.
    const QString text =
        QStringLiteral("<p><b>正弦波の合成－Synthesize Sine</b><br>バージョン %1</p>"
                       "<p>Qt %2 (ビルド時 %3)<br>SDL2 %4</p>"
                       "<p>ライセンス: まだ許諾されていません (All rights reserved)</p>")
            .arg(QStringLiteral(KALVO_VERSION), QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR),
                 sdl.isEmpty() ? QStringLiteral("読み込めません (%1)").arg(why.toHtmlEscaped()) : sdl);
    QMessageBox::about(this, "バージョン情報", text);
}
