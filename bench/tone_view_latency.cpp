// How long an edit takes to show in the window's small tone view: from the
// moment the edit is made (Enter after a typed frequency, a bar moved a step,
// a mute box ticked) until the view has finished the paint that shows the
// rows as they now are. The window runs in this process on Qt's offscreen
// platform; edits come at random spacings, as a user's do, so that none of
// them keeps step with anything the view may run on its own.
//   tone_view_latency [EDITS]
// Prints one line: "edit_to_paint_ms median=… p90=… max=… edits=…".
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "Application.h"
#include "Kalvo_main.h"
#include "TonePicture.h"
#include "ToneView.h"

namespace {

// Any wait longer than this means the view never showed the edit.
constexpr qint64 kGiveUpMs = 10000;

/// Lets the view's paints through itself and notes when one has ended that
/// shows what the rows hold.
class PaintClock : public QObject {
public:
    PaintClock(ToneView* view, const TForm1* form) : view_(view), form_(form) { view->installEventFilter(this); }
    bool shown = false;
    qint64 shownAtNs = 0;
    QElapsedTimer clock;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != view_ || event->type() != QEvent::Paint) return false;
        static_cast<QObject*>(view_)->event(event);  // the paint itself, timed to its end
        if (!shown && view_->Tone() == form_->Snapshot()) {
            shown = true;
            shownAtNs = clock.nsecsElapsed();
        }
        return true;
    }

private:
    ToneView* view_;
    const TForm1* form_;
};

void RunEventsFor(qint64 ms)
{
    QElapsedTimer spent;
    spent.start();
    while (spent.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(ms));
}

void Type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int edits = argc > 1 ? std::atoi(argv[1]) : 150;
    Application application(argc, argv);
    TForm1 form;
    Form1 = &form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;

    // The sound that once froze the window: three rows at 48 kHz for 3 s.
    form.ComboBox_fSamp->setCurrentIndex(form.ComboBox_fSamp->findText("48000"));
    Type(form.Edit_LDisp, "3");
    QTest::keyClick(form.Edit_LDisp, Qt::Key_Return);
    const char* rows[][2] = {{"20", "1"}, {"440", "0.5"}, {"3000", "0.2"}};
    for (int row = 1; row <= 3; ++row) {
        Type(form.SigRow[row].FreqEdit, rows[row - 1][0]);
        QTest::keyClick(form.SigRow[row].FreqEdit, Qt::Key_Return);
        Type(form.SigRow[row].AmpEdit, rows[row - 1][1]);
        QTest::keyClick(form.SigRow[row].AmpEdit, Qt::Key_Return);
    }
    RunEventsFor(500);

    PaintClock paints(form.ToneView1, &form);
    std::mt19937 random(1);
    std::uniform_int_distribution<int> pause(20, 120);
    std::vector<double> latencies;
    for (int k = 0; k < edits; ++k) {
        RunEventsFor(pause(random));
        QLineEdit* frequency = form.SigRow[2].FreqEdit;
        if (k % 3 == 0) Type(frequency, QString::number(450 + k % 200));
        paints.shown = false;
        paints.clock.start();
        switch (k % 3) {
        case 0: QTest::keyClick(frequency, Qt::Key_Return); break;
        case 1: form.SigRow[1].AmpBar->setValue(form.SigRow[1].AmpBar->value() == 50 ? 51 : 50); break;
        case 2: form.SigRow[3].Mute->setChecked(!form.SigRow[3].Mute->isChecked()); break;
        }
        while (!paints.shown && paints.clock.elapsed() < kGiveUpMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        if (!paints.shown) {
            std::fprintf(stderr, "edit %d never showed\n", k);
            return 1;
        }
        latencies.push_back(paints.shownAtNs / 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double share) { return latencies[static_cast<std::size_t>(share * (latencies.size() - 1))]; };
    std::printf("edit_to_paint_ms median=%.2f p90=%.2f max=%.2f edits=%zu\n", at(0.5), at(0.9), latencies.back(),
                latencies.size());
    Form1 = nullptr;
    return 0;
}
