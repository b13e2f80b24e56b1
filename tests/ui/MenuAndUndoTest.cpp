// The menu bar above the layout, its commands and shortcuts, and undo and
// redo of every kind of edit, driven by real key and mouse events.
#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUndoStack>

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <variant>

#include "Controls.h"
#include "ToneView.h"
#include "WindowFixture.h"

namespace {

// Drives the main window with simulated key presses, clicks and drops, then checks what its
// fields, message list and undo stack hold. Edits are judged by comparing ShownFields() before and
// after, and by the count of the undo stack, which stands for one step per user action. Keys go to
// whichever widget has the focus, so the tests first move it to a mute box when a shortcut is
// meant for the window and not for an edit's own typing. Settings files are written to a temporary
// folder and opened or saved through the window's own commands.
class MenuAndUndoTest : public WindowTest {
protected:
    void PressOnWindow(QKeyCombination keys)
    {
        // Without a focused widget the key goes to the form itself, so the shortcut still has a
        // target. With one, that widget sees the key first: a line edit with typing of its own
        // takes Ctrl+Z for itself.
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : form;
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
    }
    /// One arrow key on a closed list: one choice, one action.
    static void StepList(QComboBox* list, Qt::Key key)
    {
        // A list needs the focus for the arrow key to change its choice. It is left closed, so the
        // key picks the neighbouring entry at once with no popup to confirm.
        list->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(list, key);
    }
    // Goes through the shortcut and not through UndoStack1, so the action, its key and its enabled
    // state are tested along with the stack.
    void Undo() { PressOnWindow(Qt::CTRL | Qt::Key_Z); }
    void Redo() { PressOnWindow(Qt::CTRL | Qt::Key_Y); }
};

TEST_F(MenuAndUndoTest, TheMenuBarSitsAboveAnUnchangedClientArea)
{
    const int top = form->MenuBar1->height();
    // Rules out a collapsed bar: at height 0 the geometry checks below would hold without a
    // visible menu.
    EXPECT_GT(top, 10);
    EXPECT_EQ(form->MenuBar1->geometry(), QRect(0, 0, form->width(), top));
    // The bar's height is added above the client area and not taken from it. With a bar of 22
    // pixels the area would start at y = 22 and the form would be 551 high.
    EXPECT_EQ(form->ClientArea->geometry(), QRect(0, top, 778, 529));
    EXPECT_EQ(form->height(), 529 + top);
    // Every control keeps its place in the client area.
    EXPECT_EQ(form->GroupBox_Scale->parentWidget(), form->ClientArea);
    // Geometry is relative to the parent, so this position holds whatever the bar's height, as
    // long as the box is a child of ClientArea.
    EXPECT_EQ(form->GroupBox_Amp->geometry(), QRect(460, 4, 313, 521));
    EXPECT_EQ(form->ToneView1->parentWidget(), form->ClientArea);

    QStringList menus;
    for (QAction* action : form->MenuBar1->actions()) menus << action->text();
    EXPECT_EQ(menus, QStringList({"ファイル(&F)", "編集(&E)", "再生(&P)", "合成(&C)", "ヘルプ(&H)"}));

    struct Case {
        QAction* action;
        const char* caption;
        QList<QKeySequence> keys;
    };
    const Case cases[] = {
        {form->Action_OpenSettings, "設定を開く(&O)...", {QKeySequence("Ctrl+O")}},
        {form->Action_SaveSettings, "設定を保存(&S)...", {QKeySequence("Ctrl+Shift+S")}},
        {form->Action_SaveToFile, "ファイルに保存(&W)...", {QKeySequence("Ctrl+S")}},
        {form->Action_Quit, "終了(&X)", {QKeySequence("Ctrl+Q")}},
        {form->Action_Undo, "元に戻す(&U)", {QKeySequence("Ctrl+Z")}},
        {form->Action_Redo, "やり直し(&R)", {QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}},
        {form->Action_Play, "再生(&P)", {QKeySequence("F5")}},
        {form->Action_Pause, "一時停止(&A)", {QKeySequence("F6")}},
        {form->Action_Stop, "停止(&S)", {QKeySequence("F7")}},
        {form->Action_Help, "使い方(&H)", {QKeySequence("F1")}},
        {form->Action_About, "バージョン情報(&A)", {}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.action, nullptr) << c.caption;
        EXPECT_EQ(c.action->text(), QString::fromUtf8(c.caption));
        // Compares the whole list, so the order counts too: Redo must offer Ctrl+Y first and
        // Ctrl+Shift+Z second.
        EXPECT_EQ(c.action->shortcuts(), c.keys) << c.caption;
    }
}

TEST_F(MenuAndUndoTest, EveryKindOfEditIsOneStepBackAndForth)
{
    struct Case {
        const char* what;
        std::function<void()> edit;
    };
    // The edits are stored as functions so that they run inside the loop, after the known start
    // has been set up. An entry must change something from that start: a list stepped past its
    // last choice, for example, would fail the check for a change.
    const Case cases[] = {
        {"a frequency typed and left", [this] { TypeInto(form->SigRow[3].FreqEdit, "250", Qt::Key_Tab); }},
        {"an amplitude typed with Enter", [this] { TypeInto(form->SigRow[2].AmpEdit, "0.25"); }},
        {"a frequency unit", [this] { StepList(form->SigRow[1].FreqUnit, Qt::Key_Down); }},
        {"an amplitude unit", [this] { StepList(form->SigRow[1].AmpUnit, Qt::Key_Down); }},
        {"a bar moved", [this] {
             form->SigRow[1].AmpBar->setFocus();
             QTest::keyClick(form->SigRow[1].AmpBar, Qt::Key_PageDown);
         }},
        {"a mute box", [this] { QTest::mouseClick(form->SigRow[1].Mute, Qt::LeftButton); }},
        {"an erase button", [this] { QTest::mouseClick(form->SigRow[1].FreqErase, Qt::LeftButton); }},
        {"the arrow button", [this] { QTest::mouseClick(form->SigRow[4].ToneButton, Qt::LeftButton); }},
        {"全消去 of the frequencies", [this] { QTest::mouseClick(form->Button_FreqClear, Qt::LeftButton); }},
        {"全消去 of the amplitudes", [this] { QTest::mouseClick(form->Button_AmpClear, Qt::LeftButton); }},
        {"全均等", [this] { QTest::mouseClick(form->Button_AmpEqual, Qt::LeftButton); }},
        {"the dB button", [this] { QTest::mouseClick(form->Button_AmpUnit_dB, Qt::LeftButton); }},
        {"the kHz button", [this] { QTest::mouseClick(form->Button_FreqUnit_kHz, Qt::LeftButton); }},
        {"高調波", [this] { QTest::mouseClick(form->Button_Freq_Harmonic, Qt::LeftButton); }},
        {"the sampling rate", [this] { StepList(form->ComboBox_fSamp, Qt::Key_Down); }},
        {"the bits", [this] { StepList(form->ComboBox_nBit, Qt::Key_Up); }},
        {"the duration", [this] { TypeInto(form->Edit_LDisp, "2", Qt::Key_Tab); }},
        {"the duration's unit", [this] { StepList(form->ComboBox_LDisp_Unit, Qt::Key_Down); }},
        {"the overall amplitude", [this] { TypeInto(form->Edit_Amp, "0.5", Qt::Key_Tab); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A known start: two rows, and nothing to undo.
        EnterRow(1, "1000", "1");
        EnterRow(2, "2000", "0.5");
        // Moving the focus away makes the edit just typed into finish before the stack is cleared,
        // so no late step of the set-up is counted as the tested action's.
        form->SigRow[1].Mute->setFocus();
        form->UndoStack1->clear();
        const QStringList before = ShownFields();

        c.edit();
        const QStringList after = ShownFields();
        // Stops here if the action had no effect, since comparing the fields after undo and redo
        // would then prove nothing.
        ASSERT_NE(after, before) << "the edit changed nothing";
        ASSERT_EQ(form->UndoStack1->count(), 1) << "one step per action";

        form->SigRow[1].Mute->setFocus();  // out of every edit: the keys are the window's
        Undo();
        EXPECT_EQ(ShownFields(), before);
        Redo();
        EXPECT_EQ(ShownFields(), after);
        // The second undo shows that a redone step can be taken back again. It also returns the
        // window to the start, on which the next case builds.
        Undo();
        EXPECT_EQ(ShownFields(), before);
        // What is undone is also what sounds: collected, the settings are the start's.
        form->CollectSettings();
        // Collecting reads the fields into the renderer and must not alter them. The two checks
        // after it compare the renderer's rate and depth with the lists, so an undo that restored
        // only the display would be noticed.
        EXPECT_EQ(ShownFields(), before);
        EXPECT_EQ(QString::number(form->Sine.GetfSamp()), form->ComboBox_fSamp->currentText());
        EXPECT_EQ(QString::number(form->Sine.GetnBit()), form->ComboBox_nBit->currentText());
        EXPECT_TRUE(shown.empty()) << shown.front().second.toStdString();
    }
}

TEST_F(MenuAndUndoTest, UndoAfterClearingAllBringsTheRowsBack)
{
    for (int row = 1; row <= 5; ++row) EnterRow(row, QString::number(row * 110), "0.5");
    const QStringList full = ShownFields();
    QTest::mouseClick(form->Button_FreqClear, Qt::LeftButton);
    QTest::mouseClick(form->Button_AmpClear, Qt::LeftButton);
    EXPECT_TRUE(shown.empty()) << "no question: it can be undone";
    EXPECT_EQ(form->SigRow[3].FreqEdit->text(), "");
    // The two clear buttons made a step each, so two undos are needed: the first returns the
    // amplitudes, the second the frequencies.
    Undo();
    Undo();
    EXPECT_EQ(ShownFields(), full);
    EXPECT_TRUE(form->Action_Redo->isEnabled());
}

TEST_F(MenuAndUndoTest, TypingIsOneStepWhenTheEditIsLeft)
{
    QLineEdit* edit = form->SigRow[1].FreqEdit;
    // TypeOnly leaves the edit focused with its text not yet taken; the Tab below is what commits
    // it and rewrites it with three decimals.
    TypeOnly(edit, "1234");
    EXPECT_EQ(form->UndoStack1->count(), 0) << "nothing taken while typing";
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->text(), "1234.000");
    EXPECT_EQ(form->UndoStack1->count(), 1);
    // Leaving again, and Enter on the same value, take nothing new.
    TypeInto(edit, "1234");
    EXPECT_EQ(form->UndoStack1->count(), 1);

    // In an edit, Ctrl+Z first undoes the edit's own typing; with nothing of
    // its own left, the window's step.
    TypeOnly(edit, "99");
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "1234.000") << "the edit's typing undone";
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "") << "the window's step undone";
    // Index is checked here and not count: an undone step stays on the stack for redo, so count
    // would still be 1 while index falls back to 0.
    EXPECT_EQ(form->UndoStack1->index(), 0);
}

TEST_F(MenuAndUndoTest, AnActionThatChangesNothingLeavesNoStep)
{
    QTest::mouseClick(form->Button_FreqClear, Qt::LeftButton);  // the rows are empty already
    // The rows are in Hz already, so this button has nothing to change either.
    QTest::mouseClick(form->Button_FreqUnit_Hz, Qt::LeftButton);
    EXPECT_EQ(form->UndoStack1->count(), 0);
    EXPECT_FALSE(form->Action_Undo->isEnabled());
    EXPECT_FALSE(form->Action_Redo->isEnabled());
}

TEST_F(MenuAndUndoTest, CommandsOfTheMenusDoWhatTheirButtonsDo)
{
    // Ctrl+S asks for the WAVE file's name, as the button does.
    dialogAnswer.reset();  // canceled
    EnterRow(1, "1000", "1");
    form->SigRow[1].Mute->setFocus();
    PressOnWindow(Qt::CTRL | Qt::Key_S);
    EXPECT_EQ(offeredNames.size(), 1u);

    // F1 shows the help, in Japanese.
    PressOnWindow(QKeyCombination(Qt::Key_F1));
    auto* help = form->findChild<QDialog*>("HelpWindow");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), "使い方");
    // Closed before the next shortcut, as PressOnWindow sends keys to the application's focused
    // widget, which could otherwise be in the help window.
    help->close();

    // Ctrl+Q closes the window as its frame's button does.
    form->SigRow[1].Mute->setFocus();
    PressOnWindow(Qt::CTRL | Qt::Key_Q);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MenuAndUndoTest, AFileThatCannotBeShownChangesNothingAndNamesItsLine)
{
    struct Case {
        const char* what;
        QByteArray text;
        const char* message;  // what the message must hold
    };
    const Case cases[] = {
        {"bad TOML", "rate = 11025\nbits = \n", "2 行目"},
        {"an unknown key", "rate = 11025\n\ncolour = \"red\"\n", "3 行目"},
        {"a row beyond twenty", "[[signal]]\nrow = 21\nfrequency = 440.0\n", "2 行目"},
        {"an amplitude out of range", "[[signal]]\nrow = 1\nfrequency = 440.0\namplitude = 1.5\n", "4 行目"},
        {"a binary file", QByteArray("RIFF\0\0\0\0WAVE", 12), "を開けませんでした"},
        {"an empty file", "", "を開けませんでした"},
        {"a rate the window does not list", "rate = 12345\n", "12345 Hz はこのウィンドウでは選べません"},
    };
    QTemporaryDir folder;
    EnterRow(1, "1000", "1");
    // Drops the steps made by filling row 1, so that the count of 0 below speaks for the failed
    // opening alone.
    form->UndoStack1->clear();
    const QStringList before = ShownFields();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath("bad.kalvo");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        // Closing flushes the text to disk before the window opens the same path on its own.
        file.close();
        // Messages pile up across cases, and the check below expects exactly one from this file.
        shown.clear();
        EXPECT_FALSE(form->OpenSettingsFile(path));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].second.startsWith("bad.kalvo を開けませんでした\n")) << shown[0].second.toStdString();
        EXPECT_TRUE(shown[0].second.contains(QString::fromUtf8(c.message))) << shown[0].second.toStdString();
        EXPECT_EQ(ShownFields(), before);
        EXPECT_EQ(form->UndoStack1->count(), 0);
    }
}

TEST_F(MenuAndUndoTest, OpeningIsOneStepAndADropOpensToo)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("two rows.kalvo");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("rate = 44100\nduration = 250.0\nduration_unit = \"ms\"\n"
               "[[signal]]\nrow = 1\nfrequency = 0.44\nfrequency_unit = \"kHz\"\namplitude = -6.0\namplitude_unit = \"dB\"\n"
               "[[signal]]\nrow = 2\nnote = \"A5\"\namplitude = 50.0\namplitude_unit = \"%\"\nmute = true\n");
    file.close();
    const QStringList start = ShownFields();

    // Ctrl+O opens what the dialog chose.
    SetOpenDialogHandler([&](const OpenDialog&) { return std::optional<QString>(path); });
    form->SigRow[1].Mute->setFocus();
    PressOnWindow(Qt::CTRL | Qt::Key_O);
    SetOpenDialogHandler({});
    ASSERT_TRUE(shown.empty()) << shown.front().second.toStdString();
    EXPECT_EQ(form->ComboBox_fSamp->currentText(), "44100");
    EXPECT_EQ(form->Edit_LDisp->text(), "250.000");
    EXPECT_EQ(form->SigRow[1].FreqEdit->text(), "0.440000");
    EXPECT_EQ(form->SigRow[1].AmpEdit->text(), "-6.000");
    // The file gives a note and no reference pitch, so A5 is taken an octave above A4 = 440 Hz:
    // 880.
    EXPECT_EQ(form->SigRow[2].FreqEdit->text(), "880.000");
    EXPECT_EQ(form->SigRow[2].AmpEdit->text(), "50.00000");
    EXPECT_TRUE(form->SigRow[2].Mute->isChecked());
    const QStringList opened = ShownFields();
    // The file sets the rate, the duration and two rows, yet all of it must be undone at once.
    EXPECT_EQ(form->UndoStack1->count(), 1);
    Undo();
    EXPECT_EQ(ShownFields(), start);
    Redo();
    EXPECT_EQ(ShownFields(), opened);

    // A file dropped on the window opens as well.
    Undo();
    // Undone first, so that the drop has to bring the settings back itself. The events only point
    // to the data, which must outlive both.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &drop);
    EXPECT_EQ(ShownFields(), opened);
}

TEST_F(MenuAndUndoTest, ASavedFileKeepsTheNoteARowCameFrom)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("notes.kalvo");
    auto saved = [&] {
        // Removing the earlier file keeps a save that wrote nothing from passing as the new one
        // when it is read back.
        QFile::remove(path);
        dialogAnswer = path;
        form->SaveSettingsClick();
        const auto read = ReadSettingsFile(path.toStdString());
        EXPECT_TRUE(std::holds_alternative<KalvoSettings>(read));
        // On a read error the expectation above has already failed; empty settings are returned
        // because std::get would throw on the other alternative.
        return std::holds_alternative<KalvoSettings>(read) ? std::get<KalvoSettings>(read) : KalvoSettings{};
    };
    form->SetReferencePitch(442);
    form->RadioGroup_PName->SetItemIndex(6);    // C
    form->RadioGroup_Key->SetItemIndex(0);      // sharp
    form->RadioGroup_Octave->SetItemIndex(3);   // 5
    form->RadioGroup_Pitch->SetItemIndex(1);    // just
    form->CalcTonePitch(form);
    QTest::mouseClick(form->SigRow[1].ToneButton, Qt::LeftButton);
    QTest::mouseClick(form->SigRow[2].ToneButton, Qt::LeftButton);
    TypeInto(form->SigRow[1].AmpEdit, "1");
    TypeInto(form->SigRow[2].FreqEdit, "700");  // row 2 no longer holds the note

    KalvoSettings settings = saved();
    EXPECT_EQ(settings.referenceA4, 442);
    EXPECT_EQ(settings.rows[0].note, std::optional<std::string>("C#5"));
    EXPECT_TRUE(settings.rows[0].justIntonation);
    // A row is saved by its note or by its frequency, not both. Row 1 still holds the pitch the
    // arrow button gave it, while row 2 was overtyped with 700 and falls back to the number.
    EXPECT_FALSE(settings.rows[0].frequency.has_value());
    EXPECT_FALSE(settings.rows[1].note.has_value());
    EXPECT_EQ(settings.rows[1].frequency, std::optional<double>(700.0));

    // At another tuning the row's frequency is no longer that note's: the file keeps the frequency.
    form->SetReferencePitch(440);
    settings = saved();
    EXPECT_FALSE(settings.rows[0].note.has_value());
    EXPECT_TRUE(settings.rows[0].frequency.has_value());
    EXPECT_TRUE(shown.empty());
}

TEST_F(MenuAndUndoTest, TheSynthesisMenuFillsPresetsAndTunesThePanel)
{
    auto item = [this](QMenu* menu, const QString& caption) -> QAction* {
        // Matches the full caption, mnemonic included, and gives null when there is none, which
        // the callers test before triggering a new item.
        for (QAction* action : menu->actions()) {
            if (action->text() == caption) return action;
        }
        return nullptr;
    };
    ASSERT_NE(item(form->SynthesisMenu, "のこぎり波(&S)"), nullptr);
    ASSERT_NE(item(form->SynthesisMenu, "矩形波(&Q)"), nullptr);
    ASSERT_NE(item(form->SynthesisMenu, "三角波(&T)"), nullptr);

    // Row 1's typing, not yet taken, is what the preset builds on.
    TypeInto(form->SigRow[1].AmpEdit, "1");
    // The text is left uncommitted on purpose: the preset must take it first, or it would find no
    // fundamental in row 1. For a square, row 2 then gets harmonic 3, so 300 Hz at a level of 1/3.
    TypeOnly(form->SigRow[1].FreqEdit, "100");
    item(form->SynthesisMenu, "矩形波(&Q)")->trigger();
    EXPECT_EQ(form->SigRow[1].FreqEdit->text(), "100.000");
    EXPECT_EQ(form->SigRow[2].FreqEdit->text(), "300.000");
    EXPECT_EQ(form->SigRow[2].AmpEdit->text(), "0.3333333");
    Undo();
    EXPECT_EQ(form->SigRow[2].FreqEdit->text(), "");

    // The phases of every row, for a low crest factor and back: one step each.
    ASSERT_NE(item(form->SynthesisMenu, "位相(&H)"), nullptr);
    QAction* lowCrest = item(form->PhaseMenu, "低クレストファクタ(&L)");
    QAction* zero = item(form->PhaseMenu, "ゼロ(&Z)");
    ASSERT_NE(lowCrest, nullptr);
    ASSERT_NE(zero, nullptr);
    TypeInto(form->SigRow[1].FreqEdit, "100");
    item(form->SynthesisMenu, "のこぎり波(&S)")->trigger();
    lowCrest->trigger();
    EXPECT_NE(form->Document.Row(1).phase, 0.0);
    form->CollectSettings();
    // The document holds phases in degrees and the renderer in cycles: 90 degrees would be 0.25.
    EXPECT_EQ(form->Sine.GetPhase(1), form->Document.Row(1).phase / 360.0) << "the render takes them";
    Undo();
    for (const DocumentRow& row : form->Document.State().rows) EXPECT_EQ(row.phase, 0.0) << "undone at once";
    lowCrest->trigger();
    zero->trigger();
    for (const DocumentRow& row : form->Document.State().rows) EXPECT_EQ(row.phase, 0.0);
    Undo();
    EXPECT_NE(form->Document.Row(1).phase, 0.0) << "ゼロ is a step of its own";
    // After the undone ゼロ, these three take back the low-crest phases, the sawtooth and row 1's
    // frequency, in that order. The amplitude typed at the start is an older step and stays.
    Undo();
    Undo();
    Undo();
    EXPECT_EQ(form->SigRow[1].FreqEdit->text(), "") << "back to where the test began";

    QAction* at442 = item(form->ReferenceMenu, "442 Hz");
    ASSERT_NE(at442, nullptr);
    EXPECT_TRUE(item(form->ReferenceMenu, "440 Hz")->isChecked());
    at442->trigger();
    EXPECT_EQ(form->ReferencePitch(), 442);
    // The tone panel follows the reference at once, here showing A4 itself.
    EXPECT_EQ(form->Edit_fTone->text(), "442.000");
    EXPECT_TRUE(at442->isChecked());
    // A pitch set otherwise (by a file, say) shows as "other" unless listed.
    form->SetReferencePitch(415);
    EXPECT_TRUE(form->Action_OtherPitch->isChecked());
    form->SetReferencePitch(443);
    EXPECT_TRUE(item(form->ReferenceMenu, "443 Hz")->isChecked());
}

}  // namespace
