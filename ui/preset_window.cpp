// The window as a harmonic preset leaves it, for the pictures in docs/ that
// tools/screenshot.py --presets takes: row 1 at 220 Hz and level 1, 44100 Hz
// (every row below half the rate), then the preset named on the command line.
//   preset_window sawtooth|square|triangle
#include <QComboBox>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>

#include "Application.h"
#include "Kalvo_main.h"
#include "WindowLook.h"

int main(int argc, char** argv)
{
    const struct {
        const char* name;
        TForm1::HarmonicPreset preset;
    } presets[] = {{"sawtooth", TForm1::HarmonicPreset::Sawtooth},
                   {"square", TForm1::HarmonicPreset::Square},
                   {"triangle", TForm1::HarmonicPreset::Triangle}};
    const auto* chosen = argc == 2 ? std::find_if(std::begin(presets), std::end(presets),
                                                  [&](const auto& p) { return std::strcmp(p.name, argv[1]) == 0; })
                                   : std::end(presets);
    if (chosen == std::end(presets)) {
        std::fprintf(stderr, "usage: %s sawtooth|square|triangle\n", argv[0]);
        return 2;
    }
    Application application(argc, argv);
    application.setApplicationName("Kalvo");
    ApplyApplicationLook();
    TForm1 window;
    Form1 = &window;
    // As a pick of the user's: the list, then its change event.
    window.ComboBox_fSamp->setCurrentIndex(window.ComboBox_fSamp->findText("44100"));
    window.ComboBox_fSampChange(window.ComboBox_fSamp);
    window.FreqRow[1].SetValue(220.0);
    window.AmpRow[1].SetValue(1.0);
    window.FillHarmonicPreset(chosen->preset);
    window.show();
    const int code = application.exec();
    Form1 = nullptr;
    return code;
}
