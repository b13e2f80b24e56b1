// The tone seen in the window's free corner: the samples it draws are the
// renderer's, its spectrum lines stand where they should, it follows every
// kind of edit without touching Sine, a field or the focus, and without a
// timer while nothing changes; its waveform is computed on a worker that only
// computes and delivers the newest request; a paint costs what the pixels
// cost; it draws in the palette's colours; its large view opens, follows,
// repaints only the cursor when the pointer moves, and closes with the window.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "ChangeWatcher.h"
#include "MultitonePhases.h"
#include "SampleRanges.h"
#include "TestFiles.h"
#include "ToneColours.h"
#include "ToneView.h"
#include "ToneWorker.h"
#include "WindowFixture.h"

namespace {

constexpr int kDeadline = 5000;  // ms: what any wait below may take at most

/// Every object in root's tree, root included.
std::vector<QObject*> TreeOf(QObject* root)
{
    std::vector<QObject*> all{root};
    for (QObject* child : root->findChildren<QObject*>()) all.push_back(child);
    return all;
}

/// Timers registered with the event loop for any object of root's tree.
int TimersUnder(QObject* root)
{
    int timers = 0;
    for (QObject* object : TreeOf(root))
        timers += static_cast<int>(QAbstractEventDispatcher::instance()->registeredTimers(object).size());
    return timers;
}

/// WCAG's contrast of two colours, written out here to check the view's choice.
double Contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

bool Reddish(const QColor& c) { return c.red() > c.green() + 60 && c.red() > c.blue() + 60; }

/// The greatest contrast against paper of the pixels of image within area
/// that are red (the warning) or not.
double StrongestContrast(const QImage& image, const QRect& area, const QColor& paper, bool red = false)
{
    double strongest = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (Reddish(pixel) == red) strongest = std::max(strongest, Contrast(pixel, paper));
        }
    }
    return strongest;
}

class ToneViewTest : public WindowTest {
protected:
    ToneView* View() const { return form->ToneView1; }
    /// Until no notice is on its way and both views show the newest request.
    bool Settled()
    {
        return QTest::qWaitFor(
            [&] {
                ToneWindow* large = View()->LargeView();
                return !View()->Watcher().Waiting() && View()->Current() && (!large || large->Current());
            },
            kDeadline);
    }
    // Nobody calls Follow: the watcher must bring the edit to the view.
    bool FollowedAfter(const std::function<void()>& edit)
    {
        if (!Settled()) return false;
        const ToneSnapshot before = View()->Tone();
        edit();
        return QTest::qWaitFor([&] { return !(View()->Tone() == before); }, kDeadline);
    }
    ScratchDir dir;
};

TEST_F(ToneViewTest, SitsInTheFreeCornerAndTakesNoFocus)
{
    EXPECT_EQ(View()->geometry(), QRect(4, 412, 233, 112));
    EXPECT_EQ(View()->focusPolicy(), Qt::NoFocus);
    for (QWidget* child : form->ClientArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != View() && child->isVisible()) {
            EXPECT_FALSE(child->geometry().intersects(View()->geometry())) << child->objectName().toStdString();
        }
    }
    form->SigRow[1].FreqEdit->setFocus();
    QTest::mouseClick(View(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), form->SigRow[1].FreqEdit);
}

TEST_F(ToneViewTest, DrawsTheRenderersSamples)
{
    struct Case {
        const char* what;
        const char* rate;
        const char* bits;
        std::function<void()> rows;
        int rowAtHalfTheRate;  // erased before rendering: the renderer refuses it
    };
    const Case cases[] = {
        {"one tone, 16 bit", "8000", "16", [this] { EnterRow(1, "1000", "1"); }, 0},
        {"harmonics, 8 bit", "44100", "8",
         [this] {
             EnterRow(1, "196.5", "1");
             Click(form->Button_Freq_Harmonic);
             Click(form->Button_AmpEqual);
         },
         0},
        {"muted rows and a ratio of 0", "22050", "16",
         [this] {
             EnterRow(1, "300", "0.7");
             EnterRow(2, "450", "0");
             EnterRow(3, "5000", "1");
             form->SigRow[3].Mute->setChecked(true);
             EnterRow(4, "710.25", "0.2");
         },
         0},
        {"a row at half the rate", "16000", "8",
         [this] {
             EnterRow(1, "8000", "1");
             EnterRow(2, "523.251", "0.5");
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Click(form->Button_FreqClear);
        Click(form->Button_AmpClear);
        for (int row = 1; row <= kSignalRows; ++row) form->SigRow[row].Mute->setChecked(false);
        Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText(c.rate));
        Pick(form->ComboBox_nBit, form->ComboBox_nBit->findText(c.bits));
        c.rows();
        ASSERT_TRUE(Settled());
        ASSERT_EQ(View()->Tone(), form->Snapshot()) << "the picture is of what the rows hold";
        const WaveSamples wave = View()->Wave();
        ASSERT_GT(wave.samples.size(), 10u);
        EXPECT_FALSE(wave.silent);
        EXPECT_EQ(wave.refused, c.rowAtHalfTheRate != 0);

        // Even muted, such a row makes the set invalid: the picture is of the rest.
        if (c.rowAtHalfTheRate != 0) Click(form->SigRow[c.rowAtHalfTheRate].FreqErase);
        form->CollectSettings();
        const auto path = dir.Path("tone.wav");
        ASSERT_EQ(form->Sine.WritetoWAVEFile(path.c_str()), 0);
        const std::vector<int> rendered = SamplesOf(ReadBytes(path), std::atoi(c.bits));
        ASSERT_GE(rendered.size(), wave.samples.size());
        for (std::size_t n = 0; n < wave.samples.size(); ++n) ASSERT_EQ(wave.samples[n], rendered[n]) << "sample " << n;
    }
}

TEST_F(ToneViewTest, SpectrumLinesStandAtTheirFrequencyAndLevel)
{
    Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText("48000"));
    EnterRow(1, "440", "1");
    EnterRow(2, "4400", "0.1");       // -20 dB
    EnterRow(3, "10", "0.5");         // the left edge
    EnterRow(4, "24000", "0.001");    // half the rate: the right edge, -60 dB, in warning
    EnterRow(5, "1000", "0.0001");    // below the range: at the bottom
    ASSERT_TRUE(Settled());
    const QRectF plot(0, 0, 1000, 600);
    const std::vector<SpectrumLine> lines = SpectrumOf(View()->Tone(), plot);
    ASSERT_EQ(lines.size(), 5u);
    struct Want {
        double frequency, dB;
        bool warning;
    };
    const Want want[] = {
        {440, 0, false}, {4400, -20, false}, {10, -6.0206, false}, {24000, -60, true}, {1000, -80, false}};
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(want[k].frequency);
        EXPECT_EQ(lines[k].row, static_cast<int>(k + 1));
        EXPECT_NEAR(lines[k].x, 1000.0 * std::log10(want[k].frequency / 10.0) / std::log10(24000.0 / 10.0), 1e-6);
        EXPECT_NEAR(lines[k].level, want[k].dB, 1e-3);
        EXPECT_NEAR(lines[k].top, std::min(600.0, 600.0 * -want[k].dB / 60.0), 1e-2);
        EXPECT_EQ(lines[k].warning, want[k].warning);
    }
}

TEST_F(ToneViewTest, FollowsEveryKindOfEditAndChangesNothing)
{
    EnterRow(1, "440", "1");
    TypeInto(form->SigRow[2].AmpEdit, "0.5");  // no frequency yet: row 2 does not sound
    SynSine before;
    before.CopyFrom(form->Sine);
    const struct {
        const char* what;
        std::function<void()> edit;
    } edits[] = {
        {"Enter in a frequency", [&] { TypeInto(form->SigRow[2].FreqEdit, "660"); }},
        {"leaving an amplitude", [&] { TypeInto(form->SigRow[2].AmpEdit, "0.25", Qt::Key_Tab); }},
        {"a bar moved", [&] { form->SigRow[2].AmpBar->setValue(20); }},
        {"a unit switched", [&] { Pick(form->SigRow[2].AmpUnit, 2); }},
        {"the equal-amplitudes command", [&] { Click(form->Button_AmpEqual); }},
        {"the harmonics command", [&] { Click(form->Button_Freq_Harmonic); }},
        {"the mute box", [&] { form->SigRow[2].Mute->setChecked(true); }},
        {"the sampling rate", [&] { Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText("48000")); }},
        {"the bits", [&] { Pick(form->ComboBox_nBit, form->ComboBox_nBit->findText("8")); }},
        {"the overall amplitude", [&] { TypeInto(form->Edit_Amp, "0.3"); }},
        {"the duration", [&] { TypeInto(form->Edit_LDisp, "0.02"); }},
        {"the start phases (no control shows them)", [&] { form->Document.SetPhases(RowPhases::LowCrest); }},
        {"a bulk erase", [&] { Click(form->Button_FreqClear); }},
    };
    for (const auto& e : edits) EXPECT_TRUE(FollowedAfter(e.edit)) << e.what;

    EXPECT_TRUE(shown.empty()) << "no message box";
    // Sine took only the output settings, which it follows (rate, bits, duration, amplitude).
    EXPECT_EQ(form->Sine.GetAmp(), 0.3);
    for (std::uint16_t s = 0; s < 20; ++s) {
        EXPECT_EQ(form->Sine.GetFrequency(s), before.GetFrequency(s));
        EXPECT_EQ(form->Sine.GetAmplitude(s), before.GetAmplitude(s));
        EXPECT_EQ(form->Sine.GetMute(s), before.GetMute(s));
    }
    // Nothing sounds any more: a flat line, and the view says so.
    EXPECT_TRUE(View()->Tone().rows.empty());
    EXPECT_TRUE(View()->Wave().silent);
    for (std::int32_t v : View()->Wave().samples) ASSERT_EQ(v, 128);
}

TEST_F(ToneViewTest, NoTimerRunsWhileIdleAndAnEditShowsWithoutOne)
{
    EnterRow(1, "440", "1");
    View()->OpenLargeView();
    ToneWindow* large = View()->LargeView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(large));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(TimersUnder(View()), 0) << "the small view, its watcher and its worker";
    EXPECT_EQ(TimersUnder(large), 0);

    // Over a span in which a polling view would have looked several times, no
    // timer of a view and no QTimer anywhere fires (our own ends the span).
    QTimer span;
    span.setSingleShot(true);
    int fired = 0;
    struct TimerCounter : QObject {
        std::function<void(QObject*)> seen;
        bool eventFilter(QObject* receiver, QEvent* event) override
        {
            if (event->type() == QEvent::Timer) seen(receiver);
            return false;
        }
    } counter;
    const std::vector<QObject*> views = [&] {
        std::vector<QObject*> all = TreeOf(View());
        for (QObject* object : TreeOf(large)) all.push_back(object);
        return all;
    }();
    counter.seen = [&](QObject* receiver) {
        const bool inView = std::find(views.begin(), views.end(), receiver) != views.end();
        if (receiver != &span && (inView || qobject_cast<QTimer*>(receiver))) ++fired;
    };
    qApp->installEventFilter(&counter);
    span.start(300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !span.isActive(); }, kDeadline));
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(fired, 0);

    // A value set by a command, not typed: nobody calls Follow, the views follow.
    form->FreqRow[1].SetValue(880.0);
    EXPECT_TRUE(View()->Watcher().Waiting());
    auto shows880 = [](const ToneSnapshot& tone) { return tone.rows.size() == 1 && tone.rows[0].frequency == 880.0; };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows880(View()->Tone()) && shows880(large->Tone()); }, kDeadline));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(TimersUnder(View()), 0) << "the notice's timer stops once it is given";
    EXPECT_EQ(TimersUnder(large), 0);
}

TEST(ChangeWatcherTest, EveryKindOfChangeGivesOneNoticeAFrame)
{
    QWidget root;
    auto* edit = new QLineEdit(&root);
    auto* list = new QComboBox(&root);
    list->addItems({"a", "b", "c"});
    auto* bar = new QSlider(&root);
    auto* box = new QCheckBox(&root);
    auto* button = new QPushButton(&root);
    int notices = 0;
    ChangeWatcher watcher(nullptr, [&] { ++notices; });
    watcher.Watch(&root);

    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a text set", [&] { edit->setText("440"); }},
        {"an edit left", [&] { emit edit->editingFinished(); }},
        {"a list's pick", [&] { list->setCurrentIndex(2); }},
        {"a bar moved", [&] { bar->setValue(bar->value() + 1); }},
        {"a box ticked", [&] { box->setChecked(!box->isChecked()); }},
        {"a button clicked", [&] { button->click(); }},
        {"twenty texts set by one command", [&] {
             for (int k = 0; k < 20; ++k) edit->setText(QString::number(k));
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const int before = notices;
        c.change();
        EXPECT_TRUE(watcher.Waiting());
        EXPECT_EQ(notices, before) << "the notice comes from the event loop, after the change";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.Waiting(); }, kDeadline));
        EXPECT_EQ(notices, before + 1);
    }

    // Changes on every turn of the event loop for a fifth of a second, as a
    // dragged bar makes them: a notice a frame, not one a change, and no timer
    // afterwards.
    QElapsedTimer clock;
    clock.start();
    const int before = notices;
    int made = 0;
    for (; clock.elapsed() < 200; ++made) {
        bar->setValue(made % 2 == 0 ? 10 : 20);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.Waiting(); }, kDeadline));
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(notices - before, 2) << "the changes go on over several frames";
    EXPECT_LE(notices - before, elapsed / ChangeWatcher::kFrameMilliseconds + 1)
        << made << " changes in " << elapsed << " ms";
    EXPECT_EQ(QAbstractEventDispatcher::instance()->registeredTimers(&watcher).size(), 0);
}

/// A gate a computation waits at until the test opens it.
class Gate {
public:
    void Open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Pass()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

/// The zooms a worker's computation was started with, in order, waited for across threads.
class Computed {
public:
    void Add(double zoom)
    {
        const std::lock_guard lock(mutex_);
        zooms_.push_back(zoom);
        changed_.notify_all();
    }
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(kDeadline), [&] { return zooms_.size() >= count; });
    }
    std::vector<double> Zooms()
    {
        const std::lock_guard lock(mutex_);
        return zooms_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<double> zooms_;
};

TEST(ToneWorkerTest, ARequestReplacedBeforeItStartsIsNeverComputed)
{
    Gate gate;
    Computed computed;
    std::vector<double> delivered;
    ToneWorker worker(
        nullptr, [&](std::shared_ptr<const ToneResult> result) { delivered.push_back(result->zoom); },
        [&](const ToneSnapshot&, double zoom) {
            computed.Add(zoom);
            gate.Pass();
            return WaveSamples{};
        });
    worker.Request({}, 1.0);
    ASSERT_TRUE(computed.WaitFor(1)) << "the first request is being computed";
    worker.Request({}, 2.0);
    worker.Request({}, 3.0);  // before the second could start
    EXPECT_TRUE(worker.Busy());
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !worker.Busy(); }, kDeadline));
    EXPECT_EQ(computed.Zooms(), (std::vector<double>{1.0, 3.0}));
    EXPECT_EQ(delivered, (std::vector<double>{3.0})) << "the first one's result came after a newer request";
}

TEST(ToneWorkerTest, AResultOlderThanTheNewestRequestIsDropped)
{
    Computed computed;
    std::vector<double> delivered;
    ToneWorker worker(
        nullptr, [&](std::shared_ptr<const ToneResult> result) { delivered.push_back(result->zoom); },
        [&](const ToneSnapshot&, double zoom) {
            computed.Add(zoom);
            return WaveSamples{};
        });
    worker.Request({}, 1.0);
    // Computed, perhaps already sent back, but not taken in: events are not processed here.
    ASSERT_TRUE(computed.WaitFor(1));
    worker.Request({}, 2.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !worker.Busy(); }, kDeadline));
    EXPECT_EQ(computed.Zooms(), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(delivered, (std::vector<double>{2.0}));
}

TEST(ToneWorkerTest, GoesCleanlyWhileComputing)
{
    Gate gate;
    Computed computed;
    bool delivered = false;
    std::atomic<bool> going = false;
    auto worker = std::make_unique<ToneWorker>(
        nullptr, [&](std::shared_ptr<const ToneResult>) { delivered = true; },
        [&](const ToneSnapshot&, double zoom) {
            computed.Add(zoom);
            gate.Pass();
            return WaveSamples{};
        });
    worker->Request({}, 1.0);
    ASSERT_TRUE(computed.WaitFor(1));
    // The computation ends only once the worker is being destroyed.
    std::thread opener([&] {
        while (!going) std::this_thread::yield();
        gate.Open();
    });
    going = true;
    worker.reset();
    opener.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered) << "a worker gone delivers nothing";
}

TEST_F(ToneViewTest, TheWindowGoesCleanlyWhileAPictureIsComputed)
{
    // Twenty rows of ten minutes at 48 kHz: the peak search takes its whole budget.
    Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText("48000"));
    TypeInto(form->Edit_LDisp, "600");
    EnterRow(1, "55", "1");
    Click(form->Button_Freq_Harmonic);
    Click(form->Button_AmpEqual);
    View()->OpenLargeView();
    ASSERT_TRUE(Settled());
    // Set as a command sets it, followed at once: the request is made before any event is processed.
    form->FreqRow[1].SetValue(56.0);
    View()->Follow();
    EXPECT_FALSE(View()->Current()) << "a computation is asked for";
    delete form;  // the views and their workers go with it, under way or not
    form = nullptr;
    QCoreApplication::processEvents();
}

/// Counts what a paint asks to be drawn, and keeps the longest open polyline
/// and the most rectangles drawn at once.
class CountingEngine : public QPaintEngine {
public:
    CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override { ++texts; }
    void drawEllipse(const QRectF&) override { ++ellipses; }
    void drawLines(const QLineF*, int count) override { vertices += 2 * count; }
    void drawRects(const QRectF* rects, int count) override
    {
        vertices += 4 * count;
        if (count > static_cast<int>(columns.size())) columns.assign(rects, rects + count);
    }
    void drawPoints(const QPointF*, int count) override { vertices += count; }
    void drawPath(const QPainterPath& path) override { vertices += path.elementCount(); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        vertices += count;
        if (mode == PolylineMode && count > static_cast<int>(longest.size())) longest.assign(points, points + count);
    }

    long vertices = 0;
    int ellipses = 0;
    int texts = 0;
    std::vector<QPointF> longest;
    std::vector<QRectF> columns;
};

class CountingDevice : public QPaintDevice {
public:
    CountingDevice(int width, int height) : width_(width), height_(height) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable CountingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return width_;
        case PdmHeight: return height_;
        case PdmWidthMM: return width_ * 254 / 960;
        case PdmHeightMM: return height_ * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        default: return QPaintDevice::metric(metric);  // the same ratio, however else Qt asks
        }
    }

private:
    int width_, height_;
};

/// A waveform of count samples that no column can summarize by a few of them:
/// two tones and noise.
WaveSamples TestWaveform(std::size_t count)
{
    WaveSamples wave;
    wave.rate = 48000;
    wave.bits = 16;
    std::mt19937 noise(7);
    std::uniform_int_distribution<int> jitter(-3000, 3000);
    for (std::size_t n = 0; n < count; ++n) {
        const double t = static_cast<double>(n) / count;
        wave.samples.push_back(static_cast<std::int32_t>(20000 * std::sin(40 * t) + 6000 * std::sin(9000 * t)) +
                               jitter(noise));
    }
    wave.silent = false;
    wave.ranges = SampleRanges(wave.samples);
    return wave;
}

TEST(TonePictureTest, TheCrestFactorOfTheWaveformShownFallsWithLowCrestPhases)
{
    // Twenty equal harmonics of 100 Hz: the span shown holds whole periods of all of them.
    ToneSnapshot tone;
    tone.rate = 48000;
    tone.duration = 1.0;
    tone.amp = 0.8;
    std::vector<PhasedTone> tones;
    for (int k = 1; k <= 20; ++k) {
        tone.rows.push_back({k, 100.0 * k, 0.5});
        tones.push_back({100.0 * k, 0.5});
    }
    const WaveSamples inPhase = WaveformOf(tone);
    EXPECT_NEAR(inPhase.crest, 4.69, 0.01);
    EXPECT_TRUE(ToneDescription(tone, inPhase).contains("表示した波形のクレストファクタ 4.69"))
        << ToneDescription(tone, inPhase).toStdString();
    const std::vector<double> phases = MultitonePhases(PhaseRule::LowCrest, tones, 48000, 48000);
    for (std::size_t k = 0; k < tones.size(); ++k) tone.rows[k].phase = phases[k];
    const WaveSamples lowCrest = WaveformOf(tone);
    EXPECT_LE(lowCrest.crest, 1.6);
    EXPECT_GE(lowCrest.crest, 1.0);
}

TEST(TonePictureTest, SampleRangesAgreeWithASearch)
{
    for (std::size_t count : {1u, 2u, 3u, 7u, 64u, 65u, 100u}) {
        const WaveSamples wave = TestWaveform(count);
        const SampleRanges& ranges = wave.ranges;
        ASSERT_EQ(ranges.Count(), count);
        for (std::size_t first = 0; first < count; ++first) {
            for (std::size_t end = first + 1; end <= count; ++end) {
                const auto [low, high] =
                    std::minmax_element(wave.samples.begin() + first, wave.samples.begin() + end);
                ASSERT_EQ(ranges.Of(first, end), (SampleRanges::Span{*low, *high}))
                    << count << " samples, " << first << " to " << end;
            }
        }
    }
}

/// What a plot of width columns shows of wave's samples, worked out by going
/// through every sample: each column's lowest and highest sample.
std::vector<SampleRanges::Span> ColumnsBySearch(const WaveSamples& wave, int width)
{
    std::vector<std::vector<std::int32_t>> columns(width);
    const std::size_t count = wave.samples.size();
    for (std::size_t n = 0; n < count; ++n) {
        const double x = static_cast<double>(n) * width / (count - 1);
        columns[std::min(static_cast<int>(x), width - 1)].push_back(wave.samples[n]);
    }
    std::vector<SampleRanges::Span> spans;
    for (const auto& column : columns) {
        if (column.empty()) return {};
        const auto [low, high] = std::minmax_element(column.begin(), column.end());
        spans.push_back({*low, *high});
    }
    return spans;
}

TEST(TonePictureTest, AHugeWaveformIsDrawnOneStrokeAPixelColumn)
{
    struct Case {
        std::size_t samples;
        int width;  // of the plot
    };
    // 122 880: the large view zoomed out to the full, at 48 kHz; 3 780: its plot at 3840 pixels.
    const Case cases[] = {{122880, 3780}, {1000000, 800}, {4801, 221}, {443, 221}};
    const ToneColours colours = ToneColours::From(QPalette());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples in " << c.width << " pixels");
        const WaveSamples wave = TestWaveform(c.samples);
        CountingDevice device(c.width + 100, 600);
        const QRectF plot(60, 44, c.width, 400);
        {
            QPainter painter(&device);
            PaintWaveform(painter, plot, wave, true, colours);
        }
        const std::vector<QRectF>& strokes = device.engine.columns;
        ASSERT_EQ(strokes.size(), static_cast<std::size_t>(c.width)) << "one stroke a column";
        // The rest is the axes: a few dozen points, whatever the samples.
        EXPECT_LE(device.engine.vertices, 4L * c.width + 64);
        EXPECT_TRUE(device.engine.longest.empty()) << "no line through the samples";
        EXPECT_EQ(device.engine.ellipses, 0);

        // Column by column, from the highest to the lowest of the samples whose
        // place falls in it, reaching to the next column's where they part.
        auto yOf = [&](std::int32_t v) { return plot.center().y() - v / 32768.0 * plot.height() / 2.0; };
        const std::vector<SampleRanges::Span> spans = ColumnsBySearch(wave, c.width);
        ASSERT_EQ(spans.size(), static_cast<std::size_t>(c.width));
        for (int k = 0; k < c.width; ++k) {
            SampleRanges::Span span = spans[k];
            if (k > 0) span = {std::min(span.low, spans[k - 1].high), std::max(span.high, spans[k - 1].low)};
            ASSERT_DOUBLE_EQ(strokes[k].left(), plot.left() + k);
            ASSERT_DOUBLE_EQ(strokes[k].width(), 1.0);
            ASSERT_DOUBLE_EQ(strokes[k].top(), yOf(span.high)) << "column " << k;
            ASSERT_DOUBLE_EQ(strokes[k].height(), std::max(1.0, yOf(span.low) - yOf(span.high))) << "column " << k;
        }
    }
}

TEST(TonePictureTest, APartOfAWaveformIsDrawnAsTheWholeDrawsIt)
{
    const WaveSamples wave = TestWaveform(122880);
    const QRectF plot(60, 44, 3780, 1000);
    const ToneColours colours = ToneColours::From(QPalette());
    CountingDevice whole(3900, 1200);
    {
        QPainter painter(&whole);
        PaintWaveform(painter, plot, wave, true, colours);
    }
    // A cursor's strip, and strips at the plot's edges and beyond them.
    const QRectF strips[] = {{1398, 43, 5, 1002}, {0, 0, 62.5, 2000}, {3835, 40, 100, 10}, {0, 0, 10, 10}};
    for (const QRectF& strip : strips) {
        SCOPED_TRACE(testing::Message() << strip.left() << " to " << strip.right());
        CountingDevice part(3900, 1200);
        {
            QPainter painter(&part);
            PaintWaveform(painter, plot, wave, true, colours, strip);
        }
        std::vector<QRectF> expected;
        for (const QRectF& stroke : whole.engine.columns)
            if (stroke.left() < strip.right() && stroke.right() > strip.left()) expected.push_back(stroke);
        std::vector<QRectF> drawn = part.engine.columns;
        // Columns the strip only touches may come along: no more than one on each side.
        drawn.erase(std::remove_if(drawn.begin(), drawn.end(),
                                   [&](const QRectF& r) { return !(r.left() < strip.right() && r.right() > strip.left()); }),
                    drawn.end());
        EXPECT_EQ(drawn, expected);
        EXPECT_LE(part.engine.columns.size(), expected.size() + 2);
    }
}

TEST(TonePictureTest, FewSamplesAreDrawnAsTheyAre)
{
    struct Case {
        std::size_t samples;
        int width;
        int points;  // drawn as dots
    };
    // Up to two samples a column: a line through each; five pixels apart or more: each a dot too.
    const Case cases[] = {{40, 400, 40}, {80, 400, 80}, {81, 400, 0}, {800, 400, 0}};
    const ToneColours colours = ToneColours::From(QPalette());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples in " << c.width << " pixels");
        const WaveSamples wave = TestWaveform(c.samples);
        CountingDevice device(c.width + 100, 600);
        const QRectF plot(60, 44, c.width, 400);
        {
            QPainter painter(&device);
            PaintWaveform(painter, plot, wave, false, colours);
        }
        ASSERT_EQ(device.engine.longest.size(), c.samples);
        for (std::size_t n = 0; n < c.samples; ++n) {
            ASSERT_DOUBLE_EQ(device.engine.longest[n].x(), plot.left() + plot.width() * n / (c.samples - 1.0));
            ASSERT_DOUBLE_EQ(device.engine.longest[n].y(),
                             plot.center().y() - wave.samples[n] / 32768.0 * plot.height() / 2.0);
        }
        EXPECT_EQ(device.engine.ellipses, c.points);
    }
}

QPalette LightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Mid, QColor(0xa0, 0xa0, 0xa0));
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    palette.setColor(QPalette::Link, QColor(0x00, 0x00, 0xff));
    return palette;
}

// As GNOME's dark Adwaita gives it: a deep blue Highlight meant behind white text, a pale Link.
QPalette DarkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Mid, QColor(0x24, 0x24, 0x24));
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    palette.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    return palette;
}

TEST_F(ToneViewTest, DrawsInThePalettesColours)
{
    Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText("16000"));
    EnterRow(1, "440", "1");
    EnterRow(2, "8000", "0.5");  // at half the rate: the warning
    View()->OpenLargeView();
    ToneWindow* large = View()->LargeView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(large));
    ASSERT_TRUE(Settled());
    const struct {
        const char* what;
        QPalette palette;
    } palettes[] = {{"light", LightPalette()}, {"dark", DarkPalette()}};
    for (const auto& p : palettes) {
        SCOPED_TRACE(p.what);
        View()->setPalette(p.palette);
        large->setPalette(p.palette);
        const QColor paper = p.palette.color(QPalette::Base);
        for (ToneView::Mode mode : {ToneView::Mode::Waveform, ToneView::Mode::Spectrum}) {
            SCOPED_TRACE(mode == ToneView::Mode::Waveform ? "waveform" : "spectrum");
            View()->SetMode(mode);
            const QImage image = View()->grab().toImage();
            const QRect plot = image.rect().adjusted(7, 15, -7, -7);
            EXPECT_EQ(image.pixelColor(3, image.height() - 3), paper) << "the paper is the palette's Base";
            EXPECT_GE(StrongestContrast(image, plot, paper), 3.0) << "the trace stands out";
            EXPECT_GE(StrongestContrast(image, QRect(4, 1, image.width() - 8, 12), paper), 4.5) << "the caption reads";
            // The row at half the rate is told in a red that reads on this paper.
            EXPECT_GE(StrongestContrast(image, plot, paper, true), 3.0);
        }
        const QImage image = large->grab().toImage();
        const QRect wavePlot(61, 45, large->width() - 82, large->height() / 2 - 82);
        EXPECT_EQ(image.pixelColor(2, 2), paper);
        EXPECT_GE(StrongestContrast(image, wavePlot, paper), 3.0);
        EXPECT_GE(StrongestContrast(image, QRect(0, 0, large->width(), 30), paper), 4.5);
    }
}

TEST_F(ToneViewTest, AClickSwitchesADoubleClickOpensTheLargeView)
{
    EnterRow(1, "440", "1");
    EXPECT_EQ(View()->CurrentMode(), ToneView::Mode::Waveform);
    // A double-click as the platform delivers it: each press, then the double-click.
    QTest::mousePress(View(), Qt::LeftButton);
    QTest::mouseRelease(View(), Qt::LeftButton);
    QTest::mousePress(View(), Qt::LeftButton);
    QTest::mouseDClick(View(), Qt::LeftButton);
    QTest::mouseRelease(View(), Qt::LeftButton);
    EXPECT_EQ(View()->CurrentMode(), ToneView::Mode::Waveform) << "a double-click leaves the picture as it was";
    ToneWindow* large = View()->LargeView();
    ASSERT_NE(large, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(large));
    EXPECT_EQ(large->windowTitle(), "音の形 - 正弦波の合成");

    // It follows the rows, reads at the cursor, zooms.
    TypeInto(form->SigRow[2].AmpEdit, "0.5");
    EXPECT_TRUE(FollowedAfter([&] { TypeInto(form->SigRow[2].FreqEdit, "880"); }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(large->Tone(), View()->Tone());
    EXPECT_EQ(large->Wave().samples, View()->Wave().samples);
    const double span = large->Wave().Seconds();
    large->Zoom(2.0);
    ASSERT_TRUE(Settled());
    EXPECT_NEAR(large->Wave().Seconds(), 2.0 * span, 2.0 / large->Wave().rate);
    EXPECT_TRUE(large->ReadingAt(QPointF(large->width() / 2.0, large->height() / 4.0)).startsWith("時間 "));
    EXPECT_TRUE(large->ReadingAt(QPointF(large->width() / 2.0, large->height() * 0.75)).startsWith("周波数 "));

    QTest::mouseClick(View(), Qt::LeftButton);
    EXPECT_EQ(View()->CurrentMode(), ToneView::Mode::Spectrum) << "a click switches";
    QTest::mouseClick(View(), Qt::LeftButton);
    EXPECT_EQ(View()->CurrentMode(), ToneView::Mode::Waveform);

    QPointer<ToneWindow> watched(large);
    form->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull() || !watched->isVisible(); }, 5000))
        << "it closes with the window";
}

TEST_F(ToneViewTest, APointersMoveRepaintsOnlyTheCursor)
{
    // The sound that once froze the window: three rows at 48 kHz for 3 s, zoomed out.
    Pick(form->ComboBox_fSamp, form->ComboBox_fSamp->findText("48000"));
    TypeInto(form->Edit_LDisp, "3");
    EnterRow(1, "20", "1");
    EnterRow(2, "440", "0.5");
    EnterRow(3, "3000", "0.2");
    View()->OpenLargeView();
    ToneWindow* large = View()->LargeView();
    large->resize(1600, 1000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(large));
    for (int k = 0; k < 6; ++k) large->Zoom(2.0);
    ASSERT_TRUE(Settled());
    ASSERT_GT(large->Wave().samples.size(), 100000u) << "a waveform far denser than the pixels";

    struct PaintWatcher : QObject {
        std::vector<QRegion> painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) painted.push_back(static_cast<QPaintEvent*>(event)->region());
            return false;
        }
    } paints;
    large->installEventFilter(&paints);
    large->update();  // a paint the moves' must not be mixed up with
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.painted.empty(); }, kDeadline));
    const QImage without = large->grab().toImage();
    const int y = 44 + 100;  // in the waveform's plot
    const int xs[] = {300, 1400};
    for (int x : xs) {
        paints.painted.clear();
        QTest::mouseMove(large, QPoint(x, y));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.painted.empty(); }, kDeadline));
        long area = 0;
        for (const QRegion& region : paints.painted)
            for (const QRect& rect : region) area += static_cast<long>(rect.width()) * rect.height();
        EXPECT_LT(area, large->width() * large->height() / 20) << "the cursor's strips, not the plots";
    }
    // What changed is the cursor's line and its reading, nothing else.
    const QImage with = large->grab().toImage();
    const QRectF wavePlot(60, 44, large->width() - 80, large->height() / 2.0 - 80);
    int onTheLine = 0;
    for (int py = 0; py < with.height(); ++py) {
        for (int px = 0; px < with.width(); ++px) {
            if (with.pixel(px, py) == without.pixel(px, py)) continue;
            const bool line = std::abs(px - xs[1]) <= 2 && py >= wavePlot.top() - 1 && py <= wavePlot.bottom() + 1;
            const bool reading = py >= wavePlot.top() - 21 && py < wavePlot.top();
            ASSERT_TRUE(line || reading) << px << ", " << py;
            if (line) ++onTheLine;
        }
    }
    EXPECT_GT(onTheLine, 10) << "the cursor's line is drawn";
}

}  // namespace
