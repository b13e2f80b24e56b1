// The window with SDL's disk audio driver standing in for the sound card, and
// a scratch directory as the program's current directory.
#pragma once

#include <QDir>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "WindowFixture.h"

class PlaybackTest : public WindowTest {
protected:
    void SetUp() override
    {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", dir.Path("received.raw").c_str(), 1);
        previous = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(work.Root().string()));
        WindowTest::SetUp();
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        QDir::setCurrent(previous);
    }
    void Press(MediaPlayer::MPBtnType button) { Click(form->MediaPlayer1->Button(button)); }
    /// The temporary files in the working directory.
    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        for (const auto& name : work.Entries()) {
            if (name.rfind("kalvo_temp", 0) == 0) names.push_back(name);
        }
        return names;
    }

    ScratchDir dir;   // the audio driver's output
    ScratchDir work;  // the program's current directory
    QString previous;
};

