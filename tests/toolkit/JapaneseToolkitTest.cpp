// The toolkit's own texts are Japanese whatever the desktop's language: the
// application loads Qt's Japanese translation (these tests run with LANG=C).
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

// Builds Qt's own save dialog, edit menu and message box and checks that their texts are not the
// English ones. The tests install no translator themselves: the application must have loaded it
// before these widgets are made.
TEST(JapaneseToolkit, SaveDialogTexts)
{
    QFileDialog dialog;
    // A native dialog would have no Qt labels to read.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    // Joined into one string, so that each search below finds a phrase anywhere within a label.
    const QString all = labels.join(' ');
    for (const char* english : {"Look in", "File name", "Files of type"}) {
        EXPECT_FALSE(all.contains(english)) << english << " in " << all.toStdString();
    }
    EXPECT_TRUE(all.contains("ファイル名")) << all.toStdString();
    // translate() returns the source text when it finds no translation, so a different result
    // proves there is one.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Save As"), "Save As");
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?"),
              "%1 already exists.\nDo you want to replace it?");
}

TEST(JapaneseToolkit, EditMenuAndStandardButtons)
{
    QLineEdit edit;
    // The caller owns the menu that createStandardContextMenu() returns.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) texts << action->text();
    }
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(texts.isEmpty());
    for (const char* english : {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}) {
        EXPECT_FALSE(texts.contains(english)) << english << " in " << texts.join(", ").toStdString();
    }
    QMessageBox box;
    EXPECT_NE(box.addButton(QMessageBox::Cancel)->text(), "Cancel");
}
