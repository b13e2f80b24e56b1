// The real window under Qt's offscreen platform, with the message boxes and
// the save dialog answered by the test, and helpers that act as a user would:
// keys into focused controls, clicks on buttons, picks in lists.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTest>
#include <QToolButton>

#include <optional>
#include <utility>
#include <vector>

#include "Kalvo_main.h"
#include "MessageBox.h"
#include "SaveDialog.h"
#include "WindowLook.h"

class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxHandler([this](const QString& caption, const QString& text) { shown.emplace_back(caption, text); });
        SetSaveDialogHandler([this](const SaveDialog& dialog) {
            offeredNames.push_back(dialog.FileName);
            return dialogAnswer;
        });
        SetQuestionHandler([this](const QString&, const QString& text) {
            questions.push_back(text);
            return true;
        });
        // As main does before it makes the window.
        static const bool looked = (ApplyApplicationLook(), true);
        (void)looked;
        form = new TForm1;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    void TearDown() override
    {
        delete form;
        SetMessageBoxHandler({});
        SetSaveDialogHandler({});
        SetQuestionHandler({});
    }

    /// Key presses that enter text, one per character. QTest::keyClicks
    /// passes Latin-1 only; a character beyond it (a full-width digit) comes
    /// as a key press carrying it, as a keyboard layout or an input method
    /// that commits each key delivers it.
    static void KeyClicks(QLineEdit* edit, const QString& text)
    {
        for (QChar c : text) {
            if (c.unicode() <= 0xff) {
                QTest::keyClick(edit, c.toLatin1());
            } else {
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }
    /// Types text into an edit (replacing what it held) and leaves it with key.
    static void TypeInto(QLineEdit* edit, const QString& text, Qt::Key key = Qt::Key_Return)
    {
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Delete);
        } else {
            KeyClicks(edit, text);
        }
        QTest::keyClick(edit, key);
    }
    /// Types text without committing it.
    static void TypeOnly(QLineEdit* edit, const QString& text)
    {
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        KeyClicks(edit, text);
    }
    /// Picks item index in a list with the keyboard, as a user would.
    static void Pick(QComboBox* list, int index)
    {
        list->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(list->currentIndex(), index);
    }
    /// Clicks a button and, as a user waits for the sound or the file, waits
    /// until a render that the click started has ended.
    void Click(QAbstractButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        if (form != nullptr) {
            ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Rendering(); }, kRenderDeadlineMs))
                << "the render did not end";
        }
    }
    static constexpr int kRenderDeadlineMs = 120000;

    /// Fills a row as a user would: frequency and amplitude typed, Enter each.
    void EnterRow(int row, const QString& frequency, const QString& amplitude)
    {
        TypeInto(form->SigRow[row].FreqEdit, frequency);
        TypeInto(form->SigRow[row].AmpEdit, amplitude);
    }

    /// Every field that decides the sound, as the window shows it.
    QStringList ShownFields() const
    {
        QStringList fields = {form->ComboBox_fSamp->currentText(), form->ComboBox_nBit->currentText(),
                              form->Edit_LDisp->text(),            form->ComboBox_LDisp_Unit->currentText(),
                              form->Edit_Amp->text(),              form->ComboBox_Amp_Unit->currentText()};
        for (int row = 1; row <= kSignalRows; ++row) {
            const SignalRowControls& r = form->SigRow[row];
            fields << r.FreqEdit->text() << r.FreqUnit->currentText() << r.AmpEdit->text() << r.AmpUnit->currentText()
                   << QString::number(r.AmpBar->value()) << (r.Mute->isChecked() ? "muted" : "");
        }
        return fields;
    }

    TForm1* form = nullptr;
    std::vector<std::pair<QString, QString>> shown;
    std::optional<QString> dialogAnswer;
    std::vector<QString> offeredNames;
    std::vector<QString> questions;  // asked about replacing a file, each answered yes
};
