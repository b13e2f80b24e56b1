// Collecting the window's entries into Sine, and saving through the dialog:
// placeholder and mute rules, every save code's message, cancelling, names.
#include <QFile>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>

#include "ProgressWatcher.h"
#include "TestFiles.h"
#include "WindowFixture.h"

namespace {

// What CollectSettings stores for an empty field or a zero frequency. It is not 0, so a typed
// amplitude of 0 stays distinguishable from an empty one.
constexpr double kPlaceholder = 1e-301;

// Enters one row for each rule, collects, and compares frequency, ratio and mute in Sine with the
// table. A row without a usable frequency or without an amplitude is muted whatever its box says;
// in a complete row the box decides.
TEST_F(WindowTest, CollectingAppliesThePlaceholderAndMuteRules)
{
    struct Row {
        int row;
        const char* frequency;
        const char* amplitude;
        bool boxTicked;
        double wantFrequency;
        double wantRatio;
        bool wantMuted;
    };
    const Row rows[] = {
        {1, "440", "0.5", false, 440.0, 0.5, false},
        {2, "880", "0.25", true, 880.0, 0.25, true},         // complete row: the box decides
        {3, "1000", "", false, 1000.0, kPlaceholder, true},  // empty amplitude
        {4, "1000", "0", false, 1000.0, 0.0, false},          // amplitude 0 is kept and sounds
        {5, "", "0.5", false, kPlaceholder, 0.5, true},      // empty frequency
        {6, "0", "0.5", false, kPlaceholder, 0.5, true},     // zero frequency
        {7, "", "", true, kPlaceholder, kPlaceholder, true},
    };
    for (const Row& r : rows) {
        EnterRow(r.row, r.frequency, r.amplitude);
        form->SigRow[r.row].Mute->setChecked(r.boxTicked);
    }
    form->CollectSettings();
    for (const Row& r : rows) {
        // Sine counts its signals from 0 and the window its rows from 1, so row 5 is signal 4.
        const auto s = static_cast<std::uint16_t>(r.row - 1);
        EXPECT_EQ(form->Sine.GetFrequency(s), r.wantFrequency) << r.row;
        EXPECT_EQ(form->Sine.GetAmplitude(s), r.wantRatio) << r.row;
        EXPECT_EQ(form->Sine.GetMute(s), r.wantMuted ? 1 : 0) << r.row;
    }
    // Rows 8 to 20 were not entered and must be collected as empty ones: placeholder and muted.
    for (std::uint16_t s = 7; s < 20; ++s) {
        EXPECT_EQ(form->Sine.GetMute(s), 1);
        EXPECT_EQ(form->Sine.GetFrequency(s), kPlaceholder);
    }
    EXPECT_EQ(form->Sine.GetAmp(), 0.8);
    EXPECT_EQ(form->Sine.IsValid(), 1) << "empty rows keep the set valid";
    EXPECT_TRUE(shown.empty());

    // Once row 5 has a frequency again, its box alone decides.
    EnterRow(5, "300", "0.5");
    // The mute forced on row 5 must not stick: its box was left unticked, so a second collection
    // has to clear it.
    form->CollectSettings();
    EXPECT_EQ(form->Sine.GetMute(4), 0);
}

TEST_F(WindowTest, CollectingReadsWhatTheFieldsShow)
{
    // SetValue keeps the full number while the field shows it rounded, to "523.251" and
    // "0.3333333". Collecting takes the shown text, so the sound is the one that typing the
    // visible values would give.
    form->FreqRow[1].SetValue(523.2511306);  // as the harmonic series or "→" would store it
    form->AmpRow[1].SetValue(1.0 / 3.0);
    form->CollectSettings();
    EXPECT_EQ(form->Sine.GetFrequency(0), 523.251);
    EXPECT_EQ(form->Sine.GetAmplitude(0), 0.3333333);
}

TEST_F(WindowTest, CollectingWithBadTextsShowsEachBoxAndGoesOn)
{
    // The texts are set directly instead of with TypeInto, which also leaves the field; that way
    // the bad text is still there when CollectSettings reads it.
    form->Edit_LDisp->setText("x");
    form->Edit_Amp->setText("");
    EnterRow(1, "440", "1");
    form->SigRow[1].FreqEdit->setText("4x0");
    form->CollectSettings();
    // Three texts are unusable but only two are reported, as an empty overall amplitude is passed
    // over silently. The duration's message comes before the row's.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, "Edit_LDispExit");
    EXPECT_EQ(shown[1].first, "TFrequency::TransStr");
    EXPECT_EQ(form->Sine.GetDuration(), 0.5) << "the previous duration stays";
    EXPECT_EQ(form->Sine.GetAmp(), 0.8) << "an empty overall amplitude leaves Sine's as it was";
    // A text that is no number counts as an empty frequency: placeholder and muted, although the
    // row has an amplitude and its box is not ticked.
    EXPECT_EQ(form->Sine.GetMute(0), 1);
    EXPECT_EQ(form->Sine.GetFrequency(0), kPlaceholder);
}

class SaveTest : public WindowTest {
protected:
    ScratchDir dir;
};

TEST_F(SaveTest, SavesWhatTheWindowShows)
{
    EnterRow(1, "1000", "1");
    // At 8000 Hz a 1000 Hz tone has exactly eight samples a period, which makes the expected
    // values easy to work out.
    Pick(form->ComboBox_fSamp, 0);  // 8000 Hz
    TypeInto(form->Edit_Amp, "1");
    dialogAnswer = QString::fromStdString(dir.Path("tone").string());  // no extension typed
    Click(form->Button_SavetoFile);
    EXPECT_TRUE(shown.empty());
    const auto path = dir.Path("tone.wav");
    ASSERT_TRUE(std::filesystem::exists(path)) << "the default extension is appended";
    const auto samples = SamplesOf(ReadBytes(path), 16);
    // The default half second at 8000 Hz.
    ASSERT_EQ(samples.size(), 4000u);
    // Full scale times the sine in steps of 45 degrees, cut towards zero: 32767 × 0.70711 =
    // 23169.8 gives 23169.
    const std::vector<int> period = {0, 23169, 32767, 23169, 0, -23169, -32767, -23169};
    for (std::size_t n = 0; n < 8; ++n) EXPECT_EQ(samples[n], period[n]);

    // The dialog offers the name chosen last.
    Click(form->Button_SavetoFile);
    ASSERT_EQ(offeredNames.size(), 2u);
    EXPECT_EQ(offeredNames[0], "");
    EXPECT_EQ(offeredNames[1], QString::fromStdString(path.string()));
    EXPECT_EQ(form->TempSine.GetnSig(), 0u) << "saving leaves the playback copy alone";
}

TEST_F(SaveTest, CancellingCollectsNothing)
{
    EnterRow(1, "1000", "1");
    // An empty answer stands for the user cancelling the dialog.
    dialogAnswer.reset();
    Click(form->Button_SavetoFile);
    EXPECT_TRUE(shown.empty());
    // A collected row 1 would be unmuted too, so it is the frequency below, 0 and not 1000, that
    // shows nothing was collected.
    EXPECT_EQ(form->Sine.GetMute(0), 0) << "as allocated: nothing was collected";
    EXPECT_EQ(form->Sine.GetFrequency(0), 0.0);
    EXPECT_TRUE(dir.Entries().empty());
}

// The size a file of this process may reach, while it lives; a write beyond
// it fails with EFBIG instead of ending the process (SIGXFSZ is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Has to come before the limit is lowered: from then on a write that is too long would
        // raise the signal, whose default action ends the process.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Lowers only the soft limit. The hard one stays, since a process without privileges could
        // not raise it again and the destructor could not restore the old state. RLIM_INFINITY
        // comes out as the hard limit.
        limit.rlim_cur = std::min(bytes, old_.rlim_max);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit first and the signal handler second, so the signal stays ignored for as
    // long as the small limit applies.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(SaveTest, FailuresAreReportedWithTheirMessage)
{
    // The system's words as the C library gives them in this locale.
    const auto system = [](int error) { return "（" + std::string(std::strerror(error)) + "）"; };
    // Path and message are std::string because they are put together at run time from the scratch
    // folder's path.
    struct Case {
        const char* what;
        const char* frequency;
        std::string path;
        std::string message;
    };
    const std::string missing = dir.Path("missing/x.wav").string();
    const std::string full = dir.Path("full.wav").string();
    // The first case is invalid because 6000 Hz is above half the window's default rate of 11025
    // Hz, that is 5512.5 Hz.
    const Case cases[] = {
        // Nothing of the system's to tell: the message alone.
        {"invalid set", "6000", dir.Path("invalid.wav").string(), "合成する信号の設定が不正です"},
        {"missing folder", "440", missing,
         "出力ファイルを開けませんでした\n" + missing + ": フォルダがありません" + system(ENOENT)},
        // Files may grow to 4 KiB here: the sound's 11 KB cannot be written, as on a full disk.
        {"a file that cannot grow", "440", full,
         "データの出力に失敗しました\n" + full + ": ファイルが大きすぎます" + system(EFBIG)},
    };
    for (const Case& c : cases) {
        // Makes the count of one below mean this case's message alone.
        shown.clear();
        EnterRow(1, c.frequency, "1");
        dialogAnswer = QString::fromStdString(c.path);
        // Lives until the end of this pass, so each case starts from the original limit. Only the
        // third case gets the small one.
        FileSizeLimit limit(c.path == full ? 4096 : RLIM_INFINITY);
        Click(form->Button_SavetoFile);
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].first, "SynSine::WritetoWAVEFile");
        EXPECT_EQ(shown[0].second.toStdString(), c.message) << c.what;
    }
    EXPECT_TRUE(dir.Entries().empty()) << "no file for an invalid set, none that is half written";
}

TEST_F(SaveTest, ALongSaveShowsItsProgressAndCanBeCanceled)
{
    // A minute at 48 kHz: many reports in each pass, however the threads share the work.
    EnterRow(1, "440", "1");
    Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText("48000"));
    TypeInto(form->Edit_LDisp, "60");
    const auto path = dir.Path("tone.wav");
    // cancelAbove is the progress above which the watcher cancels: -1 cancels at the first report,
    // and without a value the save runs to its end.
    struct Case {
        const char* what;
        std::optional<int> cancelAbove;
    };
    const Case cases[] = {
        {"left to finish", std::nullopt},
        {"canceled at once", -1},
        {"canceled while writing", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A finished save must replace this file, and a cancelled one must leave it untouched.
        WriteBytes(path, "the old file");
        shown.clear();
        dialogAnswer = QString::fromStdString(path.string());
        // Starts as true, so the check after the block can only pass if the line after the click
        // has run and found no modal window.
        bool modalAfterwards = true;
        {
            // The block ends the watcher's life before the folder and the file are examined.
            ProgressWatcher watcher(c.cancelAbove);
            Click(form->Button_SavetoFile);
            modalAfterwards = QApplication::activeModalWidget() != nullptr;
            EXPECT_TRUE(watcher.appeared);
            EXPECT_EQ(watcher.label, "ファイルに書き出しています…");
            EXPECT_EQ(watcher.cancelText, "キャンセル");
            EXPECT_EQ(watcher.title, form->windowTitle());
            EXPECT_EQ(watcher.canceledAt.has_value(), c.cancelAbove.has_value());
        }
        EXPECT_FALSE(modalAfterwards) << "the dialog is gone with the render";
        EXPECT_TRUE(shown.empty()) << "no message, for a cancel neither";
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"tone.wav"}) << "no temporary file";
        if (c.cancelAbove) {
            const auto bytes = ReadBytes(path);
            EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == "the old file") << bytes.size() << " bytes";
        } else {
            // 48000 samples a second for 60 seconds at 2 bytes each, after the 44 byte header:
            // 5760044 bytes.
            EXPECT_EQ(std::filesystem::file_size(path), 44u + 48000u * 60u * 2u);
        }
    }
}

// Checks the fixed text for each code; after a failed save the window adds the path and the
// system's words to it where there are any.
TEST(SaveMessages, EveryCodeHasItsMessage)
{
    EXPECT_EQ(SaveFailureMessage(-1), "合成する信号の設定が不正です");
    EXPECT_EQ(SaveFailureMessage(-2), "Map領域を確保できませんでした");
    EXPECT_EQ(SaveFailureMessage(-3), "出力ファイルを開けませんでした");
    EXPECT_EQ(SaveFailureMessage(-4), "ヘッダの出力に失敗しました");
    EXPECT_EQ(SaveFailureMessage(-5), "データの出力に失敗しました");
}

// The extension has to be added before the program looks for an existing file: "old" and "old."
// both lead to the question about old.wav, the file that would be overwritten.
TEST(SaveDialogQuestion, IsAboutTheNameThatIsWritten)
{
    ScratchDir dir;
    WriteBytes(dir.Path("old.wav"), "old");
    const QString root = QString::fromStdString(dir.Root().string()) + "/";
    struct Case {
        const char* what;
        QString typed;
        // An empty list means that no question may be asked.
        std::vector<bool> answers;  // to each question, in order
        bool confirmed;
        QString written;
        int dialogsShown;
    };
    const Case cases[] = {
        {"no extension", "new", {}, true, "new.wav", 1},
        {"a point and no extension", "new.", {}, true, "new.wav", 1},
        {"an extension of its own", "new.WAV", {}, true, "new.WAV", 1},
        {"an existing file reached through the point", "old.", {true}, true, "old.wav", 1},
        {"an existing file reached without extension", "old", {true}, true, "old.wav", 1},
        {"no to the question: the dialog again, then cancelled", "old.", {false}, false, "old.wav", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QString> questions;
        std::vector<QString> offered;
        // Both handlers refer to variables of this pass, so they are set anew for every case.
        SetQuestionHandler([&](const QString& caption, const QString& text) {
            EXPECT_EQ(caption, "名前を付けて保存の確認");
            questions.push_back(text);
            // The question is already counted, hence the - 1. at() throws on a question beyond the
            // listed answers instead of reading past them.
            return c.answers.at(questions.size() - 1);
        });
        SetSaveDialogHandler([&](const SaveDialog& shown) -> std::optional<QString> {
            offered.push_back(shown.FileName);
            // Without this, the case that answers no would be offered the dialog again and would
            // not reach its second, cancelled round.
            if (offered.size() > 1) return std::nullopt;  // the user cancels the second time
            return root + c.typed;
        });
        SaveDialog dialog;
        dialog.DefaultExt = "wav";
        EXPECT_EQ(dialog.Execute(nullptr), c.confirmed);
        // Holds after cancelling too: FileName keeps the completed name from the first round.
        EXPECT_EQ(dialog.FileName, root + c.written);
        EXPECT_EQ(static_cast<int>(offered.size()), c.dialogsShown);
        if (c.dialogsShown > 1) {
            EXPECT_EQ(offered[1], root + c.written) << "the name is offered again";
        }
        // Also catches a question that was expected but not asked.
        ASSERT_EQ(questions.size(), c.answers.size());
        for (const QString& question : questions) {
            EXPECT_EQ(question, c.written + " は既に存在します。\n上書きしますか?");
        }
    }
    // The handlers outlive the test and still refer to variables that are gone by now, so they are
    // emptied before another test can open a dialog.
    SetQuestionHandler({});
    SetSaveDialogHandler({});
}

// Filter is a list of descriptions and patterns separated by bars. QtFilter() turns each pair into
// "description (patterns)", with spaces for the semicolons and ";;" between the pairs. A
// description that already ends with its pattern does not get it twice.
TEST(SaveDialogSettings, FilterAndExtension)
{
    SaveDialog dialog;
    dialog.Filter = "Windows PCM (*.wav)|*.wav";
    EXPECT_EQ(dialog.QtFilter(), "Windows PCM (*.wav)");
    dialog.Filter = "Wave|*.wav;*.wave|All|*";
    EXPECT_EQ(dialog.QtFilter(), "Wave (*.wav *.wave);;All (*)");
}

}  // namespace
