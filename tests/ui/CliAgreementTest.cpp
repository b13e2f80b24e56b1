// kalvo-render against the window: the same settings give the same file,
// byte for byte, and every note of the scale panel the panel's frequency.
#include <QProcess>

#include <charconv>
#include <functional>
#include <string>

#include "Controls.h"
#include "KalvoSettings.h"
#include "NoteName.h"
#include "PnOcttoFreq.h"
#include "TestFiles.h"
#include "ToneArguments.h"
#include "WindowFixture.h"

namespace {

// The panel's items, as kalvo-render spells them.
const char* const kLetters[] = {"B", "A", "G", "F", "E", "D", "C"};
// The index into each table is the item index in the panel's radio group, so the order here must
// match the panel's: 0 is sharp, 1 natural (nothing written), 2 flat.
const char* const kAccidentals[] = {"#", "", "b"};

// Walks all 2 × 7 × 3 × 9 = 378 settings of the panel, odd spellings such as B# and Fb included,
// and asks NoteFrequency for the same note by name.
TEST_F(WindowTest, EveryNoteOfTheScalePanelGivesThePanelsFrequency)
{
    for (int temperament = 0; temperament < 2; ++temperament) {
        // Item 1 is just intonation; the same index becomes the flag handed to NoteFrequency
        // below.
        form->RadioGroup_Pitch->SetItemIndex(temperament);
        for (int letter = 0; letter < 7; ++letter) {
            for (int accidental = 0; accidental < 3; ++accidental) {
                for (int octave = 0; octave < 9; ++octave) {
                    form->RadioGroup_PName->SetItemIndex(letter);
                    form->RadioGroup_Key->SetItemIndex(accidental);
                    form->RadioGroup_Octave->SetItemIndex(octave);
                    // Leaves the panel's result in FreqRow[0], the panel's own entry; the signal
                    // rows start at 1.
                    form->CalcTonePitch(form);
                    // The octave items run downwards, so item 0 is octave 8 and item 8 is octave
                    // 0: letter 6, accidental 0, octave 3 spells "C#5".
                    const std::string spelling =
                        std::string(kLetters[letter]) + kAccidentals[accidental] + std::to_string(8 - octave);
                    const std::optional<double> frequency = NoteFrequency(spelling, temperament == 1);
                    // Ends the test on a name that cannot be read, because the next line
                    // dereferences the result.
                    ASSERT_TRUE(frequency.has_value()) << spelling;
                    // Compares the doubles exactly, without a tolerance: a difference in the last
                    // bit already counts as a disagreement.
                    EXPECT_EQ(*frequency, form->FreqRow[0].GetValue()) << spelling << ", temperament " << temperament;
                }
            }
        }
    }
}

// The helpers work the window's controls, and SaveAndCompare() then saves that sound and runs
// kalvo-render on arguments meant to describe the same one. They are public because the cases'
// functions call them from outside the class.
class CliAgreement : public WindowTest {
public:
    // The window's settings, entered as a user enters them (the cases call these).
    void SetOutput(const char* rate, const char* bits, const QString& duration, int durationUnit,
                   const QString& amplitude, int amplitudeUnit)
    {
        // The text must be spelled as the box lists it, since findText gives -1 for one that is
        // not there.
        Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText(rate));
        Pick(form->ComboBox_nBit, form->ComboBox_nBit->findText(bits));
        // Each unit is picked before its number is typed, so the number is entered in that unit:
        // "500" after kMilliseconds is half a second.
        Pick(form->ComboBox_LDisp_Unit, durationUnit);
        TypeInto(form->Edit_LDisp, duration);
        Pick(form->ComboBox_Amp_Unit, amplitudeUnit);
        TypeInto(form->Edit_Amp, amplitude);
    }
    // Sets every field of the row, the mute box too, so a call without the last argument unmutes a
    // row that was muted.
    void Row(int row, const QString& frequency, int frequencyUnit, const QString& amplitude, int amplitudeUnit,
             bool muted = false)
    {
        Pick(form->SigRow[row].FreqUnit, frequencyUnit);
        Pick(form->SigRow[row].AmpUnit, amplitudeUnit);
        EnterRow(row, frequency, amplitude);
        form->SigRow[row].Mute->setChecked(muted);
    }
    // The arguments are item indexes of the panel, not note numbers. The row's tone button hands
    // over the frequency only; a level has to come from a later Row() call or from the equal
    // levels command.
    void Note(int row, int letter, int accidental, int octave, int temperament)
    {
        form->RadioGroup_PName->SetItemIndex(letter);
        form->RadioGroup_Key->SetItemIndex(accidental);
        form->RadioGroup_Octave->SetItemIndex(octave);
        form->RadioGroup_Pitch->SetItemIndex(temperament);
        form->CalcTonePitch(form);
        Click(form->SigRow[row].ToneButton);
    }

    // Row() types this text back in, so the row ends up with the frequency as displayed, rounded:
    // C#5 in equal temperament is 554.3653 Hz and is entered as "554.365".
    QString FrequencyText(int row) const { return form->SigRow[row].FreqEdit->text(); }
    /// Every field as settings would have it, entered as a user enters it: a
    /// note as the row shows the frequency the scale panel gives it, tuned to
    /// the settings' A4.
    void Enter(const KalvoSettings& settings)
    {
        // The unit enums are cast straight to combo box indexes, here and for the rows below, so
        // their values must keep the order of the boxes' items.
        SetOutput(std::to_string(settings.rate).c_str(), std::to_string(settings.bits).c_str(),
                  Typed(settings.duration), static_cast<int>(settings.durationUnit), Typed(settings.amplitude),
                  static_cast<int>(settings.amplitudeUnit));
        // The window counts its rows from 1 and the settings from 0: SigRow[1] shows rows[0].
        for (int row = 1; row <= kSignalRows; ++row) {
            const SignalRowSettings& r = settings.rows[row - 1];
            QString frequency;
            if (r.note) {
                // The name is dereferenced unchecked, so a case may only use notes that
                // ReadNoteName accepts. The A4 goes into the hertz computed here; the window's own
                // reference pitch is not touched.
                const double hertz = NoteHertz(*ReadNoteName(*r.note), r.justIntonation ? kJustIntonation
                                                                                          : kEqualTemperament,
                                               settings.referenceA4);
                // Both formats resolve a thousandth of a hertz: Bb3 tuned to A4 = 442 is 234.1413
                // Hz, typed as "234.141" or, in kHz, as "0.234141".
                frequency = r.frequencyUnit == FrequencyUnit::kHz ? QString::asprintf("%.6f", hertz * 0.001)
                                                                   : QString::asprintf("%.3f", hertz);
            } else if (r.frequency) {
                frequency = Typed(*r.frequency);
            }
            // A missing frequency or amplitude is typed as an empty text, which clears the field
            // and leaves the row silent.
            Row(row, frequency, static_cast<int>(r.frequencyUnit), r.amplitude ? Typed(*r.amplitude) : QString(),
                static_cast<int>(r.amplitudeUnit), r.mute);
        }
    }
    // to_chars without a precision writes the shortest text that reads back as the same double:
    // 0.1234567 stays "0.1234567" and 250.0 becomes "250".
    static QString Typed(double value)
    {
        char text[64];
        // to_chars writes no terminating zero, so the length comes from the end pointer it
        // returns.
        return QString::fromLatin1(text, static_cast<int>(std::to_chars(text, text + sizeof text, value).ptr - text));
    }
    // Needs a frequency in row 1, from which the harmonics command fills the other rows; the
    // counterpart of "--harmonics 20" on the command line.
    void HarmonicsAtEqualLevels()
    {
        Click(form->Button_Freq_Harmonic);
        Click(form->Button_AmpEqual);
    }

    /// Every row empty, in its first units and not muted, as at start.
    void Clear()
    {
        // Touches the signal rows only. Rate, bits, duration, overall amplitude and reference
        // pitch stay as the last case left them, so each case has to enter its own.
        Click(form->Button_FreqClear);
        Click(form->Button_AmpClear);
        Click(form->Button_FreqUnit_Hz);
        Click(form->Button_AmpUnit_None);
        for (int row = 1; row <= kSignalRows; ++row) form->SigRow[row].Mute->setChecked(false);
    }
    /// Saves the window's sound and has kalvo-render write arguments' sound:
    /// the two files must be the same, byte for byte.
    void SaveAndCompare(const QStringList& arguments)
    {
        const auto windowFile = dir.Path("window.wav");
        // The cases of a test share one folder: without this, a save that wrote nothing would
        // leave the previous case's file to be compared.
        std::filesystem::remove(windowFile);
        dialogAnswer = QString::fromStdString(windowFile.string());
        Click(form->Button_SavetoFile);
        // The streamed part is evaluated only when the assertion fails, so front() is not called
        // on an empty list.
        ASSERT_TRUE(shown.empty()) << shown.front().second.toStdString();

        const auto commandFile = dir.Path("command.wav");
        QProcess command;
        // The arguments reach the program as they are, without a shell, so "80%" and full-width
        // text need no quoting.
        command.start(KALVO_RENDER, arguments + QStringList{"-q", "-o", QString::fromStdString(commandFile.string())});
        // Also false when the program could not be started, not only after a minute's wait.
        ASSERT_TRUE(command.waitForFinished(60000));
        ASSERT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
        const auto windowBytes = ReadBytes(windowFile);
        // The header takes 44 bytes; two files with a header and no samples would otherwise agree.
        ASSERT_GT(windowBytes.size(), 44u);
        EXPECT_TRUE(ReadBytes(commandFile) == windowBytes);
    }

protected:
    ScratchDir dir;
};

// Item indexes of the unit boxes, in the order the boxes list them.
constexpr int kHz = 0, kKHz = 1;
constexpr int kRatio = 0, kPercent = 1, kDecibel = 2;
constexpr int kSeconds = 0, kMilliseconds = 1;

// The arguments leave out what equals kalvo-render's defaults (11025 Hz, 16 bits, amplitude 0.8),
// so those are compared with the window as well. A muted row has no argument: if it still sounded,
// or counted towards the peak, the files would differ.
TEST_F(CliAgreement, TheSameSettingsGiveTheSameFile)
{
    struct Case {
        const char* what;
        std::function<void(CliAgreement&)> window;
        QStringList command;
    };
    const Case cases[] = {
        {"8000 Hz, 8 bit, one tone",
         [](CliAgreement& t) {
             t.SetOutput("8000", "8", "1", kSeconds, "1", kRatio);
             t.Row(1, "1000", kHz, "1", kRatio);
         },
         {"-r", "8000", "-b", "8", "-d", "1", "-a", "1", "1000"}},
        {"11025 Hz, 16 bit, units of every kind, a muted row",
         [](CliAgreement& t) {
             t.SetOutput("11025", "16", "500", kMilliseconds, "80", kPercent);
             t.Row(1, "440", kHz, "0.5", kRatio);
             // 0.88 kHz at 50 percent is 880 Hz at ratio 0.5.
             t.Row(2, "0.88", kKHz, "50", kPercent);
             t.Row(3, "1320.25", kHz, "-6", kDecibel);
             t.Row(4, "2000", kHz, "1", kRatio, true);
         },
         {"-r", "11025", "-d", "500ms", "-a", "80%", "440:0.5", "0.88kHz:50%", "1320.25Hz:-6dB"}},
        {"16000 Hz, 16 bit, notes in equal temperament",
         [](CliAgreement& t) {
             t.SetOutput("16000", "16", "0.25", kSeconds, "-3", kDecibel);
             // Letter 6 is C, accidental 0 is sharp and octave item 3 is 8 - 3 = 5.
             t.Note(1, 6, 0, 3, 0);  // C#5
             t.Row(1, t.FrequencyText(1), kHz, "1", kRatio);
             t.Note(2, 0, 2, 5, 0);  // Bb3
             t.Row(2, t.FrequencyText(2), kHz, "0.3", kRatio);
             t.Note(3, 1, 1, 4, 0);  // A4
             t.Row(3, t.FrequencyText(3), kHz, "-12", kDecibel);
         },
         {"-r", "16000", "-d", "0.25", "-a", "-3dB", "C#5", "Bb3:0.3", "A4:-12dB"}},
        {"22050 Hz, 8 bit, just intonation",
         [](CliAgreement& t) {
             t.SetOutput("22050", "8", "0.3", kSeconds, "0.9", kRatio);
             t.Note(1, 4, 1, 4, 1);  // E4
             t.Note(2, 2, 0, 3, 1);  // G#5
             t.Note(3, 5, 2, 6, 1);  // Db2
             t.Row(1, t.FrequencyText(1), kHz, "1", kRatio);
             t.Row(2, t.FrequencyText(2), kHz, "1", kRatio);
             t.Row(3, t.FrequencyText(3), kHz, "1", kRatio);
         },
         {"-r", "22050", "-b", "8", "-d", "0.3", "-a", "0.9", "--just", "E4", "G#5", "Db2"}},
        {"32000 Hz, 16 bit, the harmonics command on a typed frequency",
         [](CliAgreement& t) {
             t.SetOutput("32000", "16", "0.2", kSeconds, "0.8", kRatio);
             // All twenty rows fill, as the twentieth harmonic, 4402.468 Hz, is still below half
             // the rate, 16000 Hz.
             t.Row(1, "220.1234", kHz, "1", kRatio);
             t.HarmonicsAtEqualLevels();
         },
         {"-r", "32000", "-d", "0.2", "220.1234", "--harmonics", "20"}},
        {"11025 Hz, 8 bit, the harmonics command on a note, up to half the rate",
         [](CliAgreement& t) {
             t.SetOutput("11025", "8", "0.3", kSeconds, "0.8", kRatio);
             // A#5 is 932.328 Hz: its fifth harmonic, 4661.64 Hz, is below half the rate, 5512.5
             // Hz, and its sixth, 5593.97 Hz, is above it. Both sides must stop at the same row.
             t.Note(1, 1, 0, 3, 0);  // A#5
             t.HarmonicsAtEqualLevels();
         },
         {"-b", "8", "-d", "0.3", "A#5", "--harmonics", "20"}},
        {"44100 Hz, 8 bit, levels down to silence",
         [](CliAgreement& t) {
             t.SetOutput("44100", "8", "200", kMilliseconds, "100", kPercent);
             t.Row(1, "12.5", kKHz, "0.001", kRatio);
             t.Row(2, "3000", kHz, "-40.5", kDecibel);
             // -300 dB is a ratio of 1e-15: practically silent, yet neither empty nor muted.
             t.Row(3, "5000", kHz, "-300", kDecibel);
         },
         {"-r", "44100", "-b", "8", "-d", "200ms", "-a", "100%", "12.5kHz:0.001", "3000:-40.5dB", "5000:-300dB"}},
        {"48000 Hz, 16 bit, near half the rate",
         [](CliAgreement& t) {
             t.SetOutput("48000", "16", "0.4", kSeconds, "0.5", kRatio);
             // Half the rate is 24000 Hz, so this tone is only 0.1 Hz below the limit.
             t.Row(1, "23999.9", kHz, "1", kRatio);
             t.Row(2, "100", kHz, "0.25", kRatio);
             t.Row(5, "0.123", kHz, "1", kRatio, true);
         },
         {"-r", "48000", "-d", "0.4", "-a", "0.5", "23999.9", "100:0.25"}},
        {"22050 Hz, 16 bit, every value typed in full width in both",
         [](CliAgreement& t) {
             // Two different minus signs are meant to be read: the mathematical one here and the
             // full-width one in row 2. Row 3 adds full-width spaces around its number.
             t.SetOutput("22050", "16", "３００", kMilliseconds, "−２", kDecibel);
             t.Row(1, "４４０．２５", kHz, "０．５", kRatio);
             t.Row(2, "１．３２", kKHz, "－１２", kDecibel);
             t.Row(3, "　８８０　", kHz, "２５", kPercent);
         },
         {"-r", "２２０５０", "-d", "３００ｍｓ", "-a", "−２ｄＢ", "４４０．２５：０．５", "１．３２ｋＨｚ：－１２ｄＢ",
          "８８０：２５％"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows that the next case does not enter would otherwise keep sounding, such as the twenty
        // that the harmonics command fills.
        Clear();
        c.window(*this);
        SaveAndCompare(c.command);
    }
}

// A settings file rendered by kalvo-render, and the same values entered in
// the window's fields: the same file.
TEST_F(CliAgreement, ASettingsFileGivesTheWindowsFile)
{
    // The function changes a default-constructed KalvoSettings, so whatever a case does not name
    // is tested at its default.
    struct Case {
        const char* what;
        std::function<void(KalvoSettings&)> settings;
    };
    const Case cases[] = {
        {"notes tuned to 442 Hz, kHz, percent and decibel rows, a muted row",
         [](KalvoSettings& s) {
             s.rate = 44100;
             s.referenceA4 = 442;
             s.amplitude = -1.5;
             s.amplitudeUnit = LevelUnit::Decibel;
             s.rows[0].note = "C#5";
             s.rows[0].amplitude = 1.0;
             s.rows[1].note = "Bb3";
             s.rows[1].frequencyUnit = FrequencyUnit::kHz;
             s.rows[1].amplitude = 62.5;
             s.rows[1].amplitudeUnit = LevelUnit::Percent;
             s.rows[2].frequency = 1.32025;
             s.rows[2].frequencyUnit = FrequencyUnit::kHz;
             s.rows[2].amplitude = -7.25;
             s.rows[2].amplitudeUnit = LevelUnit::Decibel;
             s.rows[3].frequency = 3000.0;
             s.rows[3].amplitude = 1.0;
             s.rows[3].mute = true;
         }},
        {"8 bits, milliseconds, just intonation at 442 Hz in kHz, rows left empty between",
         [](KalvoSettings& s) {
             s.rate = 8000;
             s.bits = 8;
             s.duration = 250.0;
             s.durationUnit = DurationUnit::Milliseconds;
             s.amplitude = 90.0;
             s.amplitudeUnit = LevelUnit::Percent;
             s.referenceA4 = 442;
             s.rows[0].note = "E4";
             s.rows[0].justIntonation = true;
             s.rows[0].frequencyUnit = FrequencyUnit::kHz;
             s.rows[0].amplitude = 0.1234567;
             s.rows[4].frequency = 1999.999;
             s.rows[4].amplitude = 0.5;
             s.rows[6].frequency = 700.0;  // no amplitude: silent
             s.rows[9].amplitude = 1.0;     // no frequency: silent
             s.rows[19].frequency = 0.0019;
             s.rows[19].frequencyUnit = FrequencyUnit::kHz;
             s.rows[19].amplitude = -300.0;
             s.rows[19].amplitudeUnit = LevelUnit::Decibel;
         }},
        {"the window's defaults with one row",
         [](KalvoSettings& s) {
             s.rows[0].frequency = 440.0;
             s.rows[0].amplitude = 1.0;
         }},
        {"every row empty", [](KalvoSettings&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KalvoSettings settings;
        c.settings(settings);
        const std::string path = dir.Path("window.kalvo").string();
        std::string failure;
        // A failed assertion here ends the whole test, while one inside SaveAndCompare() only
        // leaves that helper and the remaining steps still run.
        ASSERT_TRUE(WriteSettingsFile(path, settings, failure)) << failure;
        Clear();
        Enter(settings);
        SaveAndCompare({"--settings", QString::fromStdString(path)});

        // Opened by the window, the file shows what typing it showed, and
        // sounds the same; saved again and opened once more, it still does.
        const QStringList typed = ShownFields();
        // Empties the rows first, so that fields equal to the typed ones can only have come from
        // the file.
        Clear();
        // Differs from the 442 Hz of the first two cases, so the check of ReferencePitch() below
        // shows that opening the file sets it.
        form->SetReferencePitch(440);
        // Another rate and other bits than the file's, chosen as a user would.
        Pick(form->ComboBox_fSamp, (form->ComboBox_fSamp->currentIndex() + 1) % form->ComboBox_fSamp->count());
        // The box has two items, so this picks the other one.
        Pick(form->ComboBox_nBit, 1 - form->ComboBox_nBit->currentIndex());
        ASSERT_TRUE(form->OpenSettingsFile(QString::fromStdString(path)));
        EXPECT_EQ(ShownFields(), typed);
        EXPECT_EQ(form->ReferencePitch(), settings.referenceA4);
        SaveAndCompare({"--settings", QString::fromStdString(path)});

        const std::string saved = dir.Path("saved.kalvo").string();
        // With no earlier file left, opening it below fails if the save wrote nothing.
        std::filesystem::remove(saved);
        dialogAnswer = QString::fromStdString(saved);
        form->SaveSettingsClick();
        ASSERT_TRUE(shown.empty()) << shown.front().second.toStdString();
        Clear();
        ASSERT_TRUE(form->OpenSettingsFile(QString::fromStdString(saved)));
        EXPECT_EQ(ShownFields(), typed);
        SaveAndCompare({"--settings", QString::fromStdString(saved)});
    }
}

}  // namespace
