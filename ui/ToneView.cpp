/*
 * Paints the two tone views and turns mouse, wheel and key input into picture requests or small
 * repaints. A change in the rows reaches ToneView::Follow, which takes a snapshot, hands it to the
 * view's own worker and passes it to the large window if there is one. That window has a separate
 * worker, since its zoom can differ. Finished results replace shown_ and trigger a repaint, so
 * painting and cursor readings use the last delivered picture, which may lag behind the newest
 * request. shown_ starts as a default result, so it can be read before the first delivery.
 */
#include "ToneView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>


namespace {

// The zoom stays between 1/64 and 64; from 1, six doublings or six halvings reach an end.
constexpr double kZoomLimit = 64.0;
// Above a plot: the cursor's reading, right-aligned in a strip this high.
constexpr double kReadingHeight = 18.0;
// Measured from the plot's top up to the strip's top: 20 less the strip's 18 leaves 2 pixels
// between reading and plot.
constexpr double kReadingGap = 20.0;

QString SpanCorner(const WaveSamples& wave)
{
    // "≈": normalized by the peak of the sound's start, the whole being too long to search.
    return (wave.wholePeak ? "" : "≈") + SpanText(wave.Seconds());
}

}  // namespace

ToneView::ToneView(QWidget* parent, const QRect& geometry, std::function<ToneSnapshot()> tone, QAction* live,
                   const QWidget* watched)
    : QWidget(parent),
      tone_(std::move(tone)),
      live_(live),
      worker_(this,
              [this](std::shared_ptr<const ToneResult> result) {
                  // The worker queues this call to the GUI thread, so shown_ needs no lock.
                  shown_ = std::move(result);
                  setAccessibleDescription(ToneDescription(shown_->tone, shown_->wave));
                  update();
              }),
      watcher_(this, [this] { Follow(); })
{
    setGeometry(geometry);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);  // it fills itself with its paper
    setToolTip("クリックで波形とスペクトルを切り替え、ダブルクリックで大きく表示");
    SetMode(mode_);  // its name says which picture it shows
    setAccessibleDescription(ToneDescription(shown_->tone, shown_->wave));
    // Made last of the window's widgets: every control is there to be watched.
    watcher_.Watch(watched);
    watcher_.Notify();  // the rows as they start
}

void ToneView::SetMode(Mode mode)
{
    mode_ = mode;
    setAccessibleName(mode_ == Mode::Waveform ? "波形" : "スペクトル");
    update();
}

void ToneView::Follow()
{
    ToneSnapshot tone = tone_();
    // followed_ is empty at first and an empty optional equals no snapshot, so the first call asks
    // for a picture even when no row sounds.
    if (followed_ == tone) return;
    followed_ = std::move(tone);
    worker_.Request(*followed_, 1.0);
    if (large_) large_->SetTone(*followed_);
}

void ToneView::OpenLargeView()
{
    if (!large_) {
        // The parent owns the window. large_ is a QPointer, so it turns null once the closed
        // window is deleted, and the next call builds a new one.
        large_ = new ToneWindow(window());
        large_->setAttribute(Qt::WA_DeleteOnClose);
        // Follow passes on only changes, so without this a newly opened window would stay empty
        // until a row changed.
        if (followed_) large_->SetTone(*followed_);
    }
    large_->show();
    large_->raise();
    large_->activateWindow();
}

void ToneView::CloseLargeView()
{
    if (large_) large_->close();
}

void ToneView::paintEvent(QPaintEvent*)
{
    const ToneColours colours = ToneColours::From(palette());
    const ToneSnapshot& tone = shown_->tone;
    const WaveSamples& wave = shown_->wave;
    QPainter painter(this);
    painter.fillRect(rect(), colours.paper);
    painter.setPen(colours.frame);
    // An outline drawn with a one-pixel pen reaches one pixel beyond its rectangle's width and
    // height; the -1 keeps the right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    QFont small = font();
    small.setPixelSize(10);
    painter.setFont(small);
    const QRectF plot = QRectF(rect()).adjusted(6, 14, -6, -6);
    if (mode_ == Mode::Waveform) {
        PaintWaveform(painter, plot, wave, false, colours);
        painter.setPen(colours.text);
        painter.drawText(QRectF(4, 1, width() - 8, 12), Qt::AlignLeft | Qt::AlignVCenter, "波形");
        painter.drawText(QRectF(4, 1, width() - 8, 12), Qt::AlignRight | Qt::AlignVCenter, SpanCorner(wave));
    } else {
        PaintSpectrum(painter, plot, tone, false, colours);
        painter.setPen(colours.text);
        painter.drawText(QRectF(4, 1, width() - 8, 12), Qt::AlignLeft | Qt::AlignVCenter, "スペクトル");
        painter.drawText(QRectF(4, 1, width() - 8, 12), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(kSpectrumRange, 'f', 0) + " dB");
    }
    if (tone.rows.empty()) {
        painter.setPen(colours.text);
        painter.drawText(plot, Qt::AlignCenter, "鳴っている信号がありません");
    } else if (wave.refused) {
        painter.setPen(colours.warning);
        painter.drawText(plot.adjusted(0, 0, 0, -2), Qt::AlignHCenter | Qt::AlignBottom, "fs/2 以上の信号があります");
    }
}

void ToneView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // A press that may begin a double-click remembers the picture before it.
    if (!lastPress_.isValid() || lastPress_.elapsed() > QApplication::doubleClickInterval()) modeBeforeClicks_ = mode_;
    lastPress_.start();
    // The first press of a double-click switches at once. From Waveform it stores Waveform and
    // shows Spectrum; Qt then reports the second press as a double-click event, whose handler sets
    // Waveform back.
    SetMode(mode_ == Mode::Waveform ? Mode::Spectrum : Mode::Waveform);
}

void ToneView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // A double-click leaves the picture as it was before its first press.
    const bool pressed = lastPress_.isValid() && lastPress_.elapsed() <= QApplication::doubleClickInterval();
    // Without a recent press seen here, modeBeforeClicks_ may date from an earlier click, so the
    // picture is left alone.
    if (pressed) SetMode(modeBeforeClicks_);
    OpenLargeView();
}

void ToneView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* wave = menu.addAction("波形");
    QAction* spectrum = menu.addAction("スペクトル");
    wave->setCheckable(true);
    spectrum->setCheckable(true);
    wave->setChecked(mode_ == Mode::Waveform);
    spectrum->setChecked(mode_ == Mode::Spectrum);
    menu.addSeparator();
    QAction* large = menu.addAction("大きく表示");
    menu.addSeparator();
    menu.addAction(live_);  // the window's own: checked while live playback sounds
    // A dismissed menu returns null, and live_ acts through its own signals; neither matches a
    // branch below.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == wave) SetMode(Mode::Waveform);
    if (chosen == spectrum) SetMode(Mode::Spectrum);
    if (chosen == large) OpenLargeView();
}

ToneWindow::ToneWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), worker_(this, [this](std::shared_ptr<const ToneResult> result) { Show(result); })
{
    setWindowTitle("音の形 - 正弦波の合成");
    // Without tracking, Qt sends moves only while a button is held, and the reading would not
    // follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);  // it fills what it paints with its paper
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(420, 340);
    resize(720, 520);
}

void ToneWindow::SetTone(const ToneSnapshot& tone)
{
    wanted_ = tone;
    worker_.Request(wanted_, zoom_);
}

void ToneWindow::Zoom(double factor)
{
    // Steps build on the zoom last asked for, not on the one shown: two quick halvings from 1.0
    // ask for 0.25 even if the 0.5 picture never arrives.
    zoom_ = std::clamp(zoom_ * factor, 1.0 / kZoomLimit, kZoomLimit);
    worker_.Request(wanted_, zoom_);
}

void ToneWindow::Show(std::shared_ptr<const ToneResult> result)
{
    shown_ = std::move(result);
    setAccessibleDescription(ToneDescription(shown_->tone, shown_->wave));
    // The whole window, because the reading under a resting cursor may change with the picture
    // too.
    update();
}

// At the initial 720 by 520 this is 640 by 180 pixels at (60, 44), and the spectrum's plot is 640
// by 176 at (60, 300). The minimum window size keeps both heights positive.
QRectF ToneWindow::WavePlot() const { return QRectF(60, 44, width() - 80, height() / 2.0 - 80); }

QRectF ToneWindow::SpectrumPlot() const
{
    return QRectF(60, height() / 2.0 + 40, width() - 80, height() / 2.0 - 84);
}

QString ToneWindow::ReadingAt(const QPointF& point) const
{
    const ToneSnapshot& tone = shown_->tone;
    const WaveSamples& wave = shown_->wave;
    const QRectF wavePlot = WavePlot();
    const QRectF spectrumPlot = SpectrumPlot();
    // With fewer than two samples there is no reading; the test also keeps the unsigned size() - 1
    // below from wrapping on an empty wave.
    if (wavePlot.contains(point) && wave.samples.size() > 1) {
        const double place = (point.x() - wavePlot.left()) / wavePlot.width();
        // The plot's left edge is the first sample and its right edge the last: with 101 samples,
        // a quarter of the way across gives n = 25.
        const auto n = static_cast<std::size_t>(std::lround(place * (wave.samples.size() - 1)));
        const std::int32_t value = wave.samples[n];
        return QString("時間 %1 ms、振幅 %2 (サンプル %3: %4)")
            .arg(1000.0 * n / wave.rate, 0, 'f', 3)
            .arg(wave.Relative(value), 0, 'f', 4)
            .arg(n)
            .arg(value);
    }
    if (spectrumPlot.contains(point)) {
        // The nearest line within a few pixels (at most twenty to look at);
        // else the frequency under the cursor.
        const std::vector<SpectrumLine> lines = SpectrumOf(tone, spectrumPlot);
        const SpectrumLine* nearest = nullptr;
        for (const SpectrumLine& line : lines) {
            // The strict comparison keeps the earlier of two equally near lines.
            if (std::fabs(line.x - point.x()) <= 6.0 &&
                (!nearest || std::fabs(line.x - point.x()) < std::fabs(nearest->x - point.x()))) {
                nearest = &line;
            }
        }
        if (nearest) {
            return QString("信号 %1: %2 Hz、%3 dB%4")
                .arg(nearest->row)
                .arg(nearest->frequency, 0, 'f', 3)
                .arg(nearest->level, 0, 'f', 2)
                .arg(nearest->warning ? "（fs/2 以上）" : "");
        }
        // At least a decade above the lowest frequency, so the logarithmic axis keeps a positive
        // length however low the Nyquist frequency is.
        const double highest = std::max(tone.Nyquist(), kSpectrumLowest * 10.0);
        const double place = (point.x() - spectrumPlot.left()) / spectrumPlot.width();
        // The top edge reads 0 dB and the bottom edge -kSpectrumRange. Frequency runs
        // geometrically: if highest is 100 times the lowest, the middle reads 10 times the lowest.
        const double level = -kSpectrumRange * (point.y() - spectrumPlot.top()) / spectrumPlot.height();
        return QString("周波数 %1 Hz、%2 dB")
            .arg(kSpectrumLowest * std::pow(highest / kSpectrumLowest, place), 0, 'f', 1)
            .arg(level, 0, 'f', 1);
    }
    return {};
}

void ToneWindow::paintEvent(QPaintEvent* event)
{
    const ToneColours colours = ToneColours::From(palette());
    const ToneSnapshot& tone = shown_->tone;
    const WaveSamples& wave = shown_->wave;
    const QRegion& asked = event->region();
    QPainter painter(this);
    // This is the bounding rectangle, but Qt clips painting to the region asked for, so whatever
    // lies between a cursor's strips keeps its pixels.
    painter.fillRect(event->rect(), colours.paper);
    // Each half only when asked for: a cursor's strips in one plot leave the other be.
    const QRectF wavePlot = WavePlot();
    const QRectF spectrumPlot = SpectrumPlot();
    if (asked.intersects(QRect(0, 0, width(), height() / 2))) {
        painter.setPen(colours.text);
        painter.drawText(QRectF(10, 6, width() - 20, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         QString("波形  %1  クレストファクタ %2（ホイールか + / - で拡大・縮小）")
                             .arg(SpanCorner(wave), CrestText(wave)));
        // Only the trace's columns that the paint covers: a cursor's strip crosses a few.
        PaintWaveform(painter, wavePlot, wave, true, colours,
                      QRectF(asked.intersected(wavePlot.toAlignedRect()).boundingRect()));
        painter.setPen(colours.text);
        if (tone.rows.empty()) painter.drawText(wavePlot, Qt::AlignCenter, "鳴っている信号がありません");
    }
    // Subtracting the integer half covers odd heights: 521 splits into 260 and 261 rows.
    if (asked.intersects(QRect(0, height() / 2, width(), height() - height() / 2))) {
        painter.setPen(colours.text);
        painter.drawText(QRectF(10, height() / 2.0 + 2, width() - 20, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         QString("スペクトル  %1 Hz まで").arg(tone.Nyquist(), 0, 'f', 1));
        PaintSpectrum(painter, spectrumPlot, tone, true, colours);
    }
    if (!cursor_ || !CursorArea(cursor_).intersects(asked)) return;
    const QString reading = ReadingAt(*cursor_);
    if (reading.isEmpty()) return;
    // A reading that is not empty means the cursor lies in one of the plots, so outside the
    // waveform's it must be in the spectrum's.
    const QRectF plot = wavePlot.contains(*cursor_) ? wavePlot : spectrumPlot;
    painter.setPen(QPen(colours.cursor, 1.0, Qt::DashLine));
    painter.drawLine(QPointF(cursor_->x(), plot.top()), QPointF(cursor_->x(), plot.bottom()));
    painter.setPen(colours.text);
    painter.drawText(QRectF(plot.left(), plot.top() - kReadingGap, plot.width(), kReadingHeight),
                     Qt::AlignRight | Qt::AlignVCenter, reading);
}

// Must cover everything paintEvent draws for the cursor, or traces of the old line would stay
// behind. It is empty when there is no cursor or it is outside both plots.
QRegion ToneWindow::CursorArea(const std::optional<QPointF>& point) const
{
    if (!point) return {};
    const QRectF wavePlot = WavePlot();
    const QRectF plot = wavePlot.contains(*point) ? wavePlot : SpectrumPlot();
    if (!plot.contains(*point)) return {};
    // Two pixels to each side leave room for the pen and for fractional positions: a cursor at x =
    // 100 covers 98 to 102.
    const QRectF line(point->x() - 2.0, plot.top() - 1.0, 4.0, plot.height() + 2.0);
    const QRectF reading(plot.left(), plot.top() - kReadingGap - 1.0, plot.width() + 1.0, kReadingHeight + 2.0);
    return QRegion(line.toAlignedRect()) + QRegion(reading.toAlignedRect());
}

void ToneWindow::MoveCursor(std::optional<QPointF> point)
{
    // Taken before cursor_ changes, since afterwards the old strips could no longer be worked out.
    const QRegion before = CursorArea(cursor_);
    cursor_ = point;
    // The old line and reading go, the new ones come; the plots stay as drawn.
    update(before + CursorArea(cursor_));
}

void ToneWindow::mouseMoveEvent(QMouseEvent* event) { MoveCursor(event->position()); }

void ToneWindow::leaveEvent(QEvent*) { MoveCursor(std::nullopt); }

void ToneWindow::wheelEvent(QWheelEvent* event)
{
    // Only the direction counts, so each vertical event is one step whatever its size; turning up
    // halves the span, and purely horizontal scrolling does nothing.
    if (event->angleDelta().y() != 0) Zoom(event->angleDelta().y() > 0 ? 0.5 : 2.0);
}

void ToneWindow::keyPressEvent(QKeyEvent* event)
{
    // On many layouts plus is Shift with the equals key, so accepting both lets it work without
    // Shift.
    if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) {
        Zoom(0.5);
    } else if (event->key() == Qt::Key_Minus) {
        Zoom(2.0);
    } else {
        QWidget::keyPressEvent(event);
    }
}
