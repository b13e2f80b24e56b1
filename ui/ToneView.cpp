#include "ToneView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "Kalvo_main.h"

namespace {

// Often enough that a bar being dragged is followed smoothly; reading the
// rows costs microseconds, and the samples are computed only on a change.
constexpr int kFollowMilliseconds = 50;
constexpr double kZoomLimit = 64.0;

const QColor kPaper(0xfc, 0xfc, 0xfa);
const QColor kFrame(0x90, 0x90, 0x90);
const QColor kNote(0x50, 0x50, 0x50);
const QColor kWarning(0xc0, 0x1c, 0x28);

QString SpanCorner(const Waveform& wave)
{
    // "≈": normalized by the peak of the sound's start, the whole being too long to search.
    return (wave.wholePeak ? "" : "≈") + SpanText(wave.Seconds());
}

}  // namespace

ToneView::ToneView(TForm1* form, const QRect& geometry) : QWidget(form), form_(form)
{
    setGeometry(geometry);
    setFocusPolicy(Qt::NoFocus);
    setToolTip("クリックで波形とスペクトルを切り替え、ダブルクリックで大きく表示");
    timer_.setInterval(kFollowMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { Follow(); });
    timer_.start();
}

void ToneView::SetMode(Mode mode)
{
    mode_ = mode;
    update();
}

void ToneView::Follow()
{
    ToneSnapshot tone = SnapshotOf(*form_);
    if (followed_ && tone == tone_) return;
    followed_ = true;
    tone_ = std::move(tone);
    wave_ = WaveformOf(tone_);
    update();
    if (large_) large_->SetTone(tone_);
}

void ToneView::OpenLargeView()
{
    if (!large_) {
        large_ = new ToneWindow(form_);
        large_->setAttribute(Qt::WA_DeleteOnClose);
        large_->SetTone(tone_);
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
    QPainter painter(this);
    painter.fillRect(rect(), kPaper);
    painter.setPen(kFrame);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    QFont small = font();
    small.setPixelSize(10);
    painter.setFont(small);
    const QRectF plot = QRectF(rect()).adjusted(6, 14, -6, -6);
    painter.setPen(kNote);
    if (mode_ == Mode::Waveform) {
        PaintWaveform(painter, plot, wave_, false);
        painter.setPen(kNote);
        painter.drawText(QRectF(4, 1, width() - 8, 12), Qt::AlignLeft | Qt::AlignVCenter, "波形");
        painter.drawText(QRectF(4, 1, width() - 8, 12), Qt::AlignRight | Qt::AlignVCenter, SpanCorner(wave_));
    } else {
        PaintSpectrum(painter, plot, tone_, false);
        painter.setPen(kNote);
        painter.drawText(QRectF(4, 1, width() - 8, 12), Qt::AlignLeft | Qt::AlignVCenter, "スペクトル");
        painter.drawText(QRectF(4, 1, width() - 8, 12), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(kSpectrumRange, 'f', 0) + " dB");
    }
    if (tone_.rows.empty()) {
        painter.setPen(kNote);
        painter.drawText(plot, Qt::AlignCenter, "鳴っている信号がありません");
    } else if (wave_.refused) {
        painter.setPen(kWarning);
        painter.drawText(plot.adjusted(0, 0, 0, -2), Qt::AlignHCenter | Qt::AlignBottom, "fs/2 以上の信号があります");
    }
}

void ToneView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // A press that may begin a double-click remembers the picture before it.
    if (!lastPress_.isValid() || lastPress_.elapsed() > QApplication::doubleClickInterval()) modeBeforeClicks_ = mode_;
    lastPress_.start();
    SetMode(mode_ == Mode::Waveform ? Mode::Spectrum : Mode::Waveform);
}

void ToneView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // A double-click leaves the picture as it was before its first press.
    const bool pressed = lastPress_.isValid() && lastPress_.elapsed() <= QApplication::doubleClickInterval();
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
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == wave) SetMode(Mode::Waveform);
    if (chosen == spectrum) SetMode(Mode::Spectrum);
    if (chosen == large) OpenLargeView();
}

ToneWindow::ToneWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle("音の形 - 正弦波の合成");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(420, 340);
    resize(720, 520);
}

void ToneWindow::SetTone(const ToneSnapshot& tone)
{
    tone_ = tone;
    wave_ = WaveformOf(tone_, zoom_);
    update();
}

void ToneWindow::Zoom(double factor)
{
    zoom_ = std::clamp(zoom_ * factor, 1.0 / kZoomLimit, kZoomLimit);
    wave_ = WaveformOf(tone_, zoom_);
    update();
}

QRectF ToneWindow::WavePlot() const { return QRectF(60, 44, width() - 80, height() / 2.0 - 80); }

QRectF ToneWindow::SpectrumPlot() const
{
    return QRectF(60, height() / 2.0 + 40, width() - 80, height() / 2.0 - 84);
}

QString ToneWindow::ReadingAt(const QPointF& point) const
{
    const QRectF wavePlot = WavePlot();
    const QRectF spectrumPlot = SpectrumPlot();
    if (wavePlot.contains(point) && wave_.samples.size() > 1) {
        const double place = (point.x() - wavePlot.left()) / wavePlot.width();
        const auto n = static_cast<std::size_t>(std::lround(place * (wave_.samples.size() - 1)));
        const std::int32_t value = wave_.samples[n];
        return QString("時間 %1 ms、振幅 %2 (サンプル %3: %4)")
            .arg(1000.0 * n / wave_.rate, 0, 'f', 3)
            .arg(wave_.Relative(value), 0, 'f', 4)
            .arg(n)
            .arg(value);
    }
    if (spectrumPlot.contains(point)) {
        // The nearest line within a few pixels; else the frequency under the cursor.
        const std::vector<SpectrumLine> lines = SpectrumOf(tone_, spectrumPlot);
        const SpectrumLine* nearest = nullptr;
        for (const SpectrumLine& line : lines) {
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
        const double highest = std::max(tone_.Nyquist(), kSpectrumLowest * 10.0);
        const double place = (point.x() - spectrumPlot.left()) / spectrumPlot.width();
        const double level = -kSpectrumRange * (point.y() - spectrumPlot.top()) / spectrumPlot.height();
        return QString("周波数 %1 Hz、%2 dB")
            .arg(kSpectrumLowest * std::pow(highest / kSpectrumLowest, place), 0, 'f', 1)
            .arg(level, 0, 'f', 1);
    }
    return {};
}

void ToneWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xfc, 0xfc, 0xfa));
    const QRectF wavePlot = WavePlot();
    const QRectF spectrumPlot = SpectrumPlot();
    painter.setPen(kNote);
    painter.drawText(QRectF(10, 6, width() - 20, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     QString("波形  %1（ホイールか + / - で拡大・縮小）").arg(SpanCorner(wave_)));
    PaintWaveform(painter, wavePlot, wave_, true);
    painter.setPen(kNote);
    painter.drawText(QRectF(10, height() / 2.0 + 2, width() - 20, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     QString("スペクトル  %1 Hz まで").arg(tone_.Nyquist(), 0, 'f', 1));
    PaintSpectrum(painter, spectrumPlot, tone_, true);
    if (tone_.rows.empty()) painter.drawText(wavePlot, Qt::AlignCenter, "鳴っている信号がありません");
    if (cursor_) {
        const QString reading = ReadingAt(*cursor_);
        if (!reading.isEmpty()) {
            const QRectF plot = wavePlot.contains(*cursor_) ? wavePlot : spectrumPlot;
            painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.0, Qt::DashLine));
            painter.drawLine(QPointF(cursor_->x(), plot.top()), QPointF(cursor_->x(), plot.bottom()));
            painter.setPen(kNote);
            painter.drawText(QRectF(plot.left(), plot.top() - 20, plot.width(), 18), Qt::AlignRight | Qt::AlignVCenter,
                             reading);
        }
    }
}

void ToneWindow::mouseMoveEvent(QMouseEvent* event)
{
    cursor_ = event->position();
    update();
}

void ToneWindow::leaveEvent(QEvent*)
{
    cursor_.reset();
    update();
}

void ToneWindow::wheelEvent(QWheelEvent* event)
{
    if (event->angleDelta().y() != 0) Zoom(event->angleDelta().y() > 0 ? 0.5 : 2.0);
}

void ToneWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) {
        Zoom(0.5);
    } else if (event->key() == Qt::Key_Minus) {
        Zoom(2.0);
    } else {
        QWidget::keyPressEvent(event);
    }
}
