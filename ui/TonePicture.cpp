/*
 * Turns a sound request into a picture of its waveform and of its spectrum. SnapshotOf keeps just
 * the rows that sound; WaveformOf runs the engine over that snapshot for PCM samples, their ranges
 * and the crest factor; SpectrumOf places its lines from the rows' figures alone, without
 * rendering. The paint functions draw from those results and keep nothing between calls.
 * WaveformOf carries the heavy work, so its result is made once and can be painted many times,
 * while PaintSpectrum works out its lines afresh on each paint.
 */
#include "TonePicture.h"

#include <QFontMetricsF>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "SynSine.h"

namespace {

// Sample-signals searched for the peak before a picture is drawn: a few
// milliseconds of work, a minute of twenty tones at 48 kHz.
constexpr std::uint64_t kPeakBudget = 60'000'000;
// At 440 Hz three periods take 6.8 ms. Below 75 Hz (3 / 0.040) the longest span takes over and
// fewer than three periods show.
constexpr double kPeriodsShown = 3.0;
constexpr double kLongestSpan = 0.040;  // seconds, before zooming

// Below this many samples to a pixel column the line runs through every sample.
constexpr double kSamplesPerColumnDrawn = 2.0;
// Pixels between samples from which each is also shown as the point it is.
constexpr double kPointSpacing = 5.0;

QString Number(double value, int decimals) { return QString::number(value, 'f', decimals); }

// Short enough for an axis: 440 gives "440", 1000 gives "1.0k", 22050 gives "22k".
QString HertzText(double hertz)
{
    return hertz >= 1000.0 ? Number(hertz / 1000.0, hertz >= 10000.0 ? 0 : 1) + "k" : Number(hertz, 0);
}

}  // namespace

ToneSnapshot SnapshotOf(const SoundRequest& sound, double setAmp)
{
    ToneSnapshot tone;
    tone.rate = sound.rate;
    tone.bits = sound.bits;
    tone.duration = sound.duration;
    // A negative amplitude marks one that was not given; zero counts as given and stays zero.
    tone.amp = sound.amplitude >= 0.0 ? sound.amplitude : setAmp;
    for (std::size_t k = 0; k < sound.rows.size(); ++k) {
        const SoundRow& row = sound.rows[k];
        // A ratio above zero also keeps the logarithm in SpectrumOf finite. The row's own number
        // goes along because dropped rows leave gaps: with row 2 muted, the entries are rows 1 and
        // 3.
        if (!row.muted && row.ratio > 0.0) {
            tone.rows.push_back({static_cast<int>(k) + 1, row.frequency, row.ratio, row.phase});
        }
    }
    return tone;
}

// Each early return leaves a picture that can still be painted: no samples or a flat line, silent
// still true, crest 0 and the ranges empty.
WaveSamples WaveformOf(const ToneSnapshot& tone, double zoom)
{
    WaveSamples wave;
    wave.rate = tone.rate;
    wave.bits = tone.bits;
    std::vector<ToneSnapshot::Row> playable;
    // Rows at or above half the rate set the flag and are left out; the others are still computed,
    // so one bad row does not blank the picture.
    for (const ToneSnapshot::Row& row : tone.rows) {
        if (tone.Playable(row)) {
            playable.push_back(row);
        } else {
            wave.refused = true;
        }
    }
    // Written as a negation so that a duration that is not a number is turned away too.
    if (tone.rate == 0 || !(tone.duration > 0.0)) return wave;
    // A few periods of the lowest tone, or the longest span for a very low one.
    double lowest = tone.Nyquist();
    // Starting from half the rate gives a finite span even with no playable row: at 48 kHz about
    // 0.125 ms, some 6 samples of flat line.
    for (const ToneSnapshot::Row& row : playable) lowest = std::min(lowest, row.frequency);
    // The zoom is applied after the cap, so zoom 4 may show 160 ms. With 440 Hz at 48 kHz and zoom
    // 1, the span is 6.8 ms and 328 samples are wanted.
    const double span = std::min(kPeriodsShown / lowest, kLongestSpan) * zoom;
    const auto wanted = static_cast<std::uint64_t>(std::ceil(span * tone.rate));
    const auto samples = static_cast<std::uint64_t>(tone.duration * tone.rate);
    // Two samples at least are wanted to make a line, but the sound's own length wins: a very
    // short sound may leave one sample or none.
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(wanted, 2), samples));
    const auto zero = static_cast<std::int32_t>(wave.ZeroLevel());
    // Filled with silence first (128 for 8 bits, else 0), so that the returns below hand back a
    // flat line.
    wave.samples.assign(count, zero);
    if (playable.empty() || count == 0) return wave;

    SynSine set;
    if (set.AllocSynSine(tone.rate, tone.bits, tone.duration, static_cast<std::uint16_t>(playable.size()), true) != 0) {
        return wave;
    }
    set.SetAmp(tone.amp);
    // The engine's index is the place among the playable rows, not the row number: rows 2 and 5
    // become 0 and 1.
    for (std::uint16_t k = 0; k < playable.size(); ++k) {
        set.SetFrequency(k, playable[k].frequency);
        set.SetAmplitude(k, playable[k].ratio);
        set.SetPhase(k, playable[k].phase);
    }
    // The budget is shared between the rows: twenty of them get 3,000,000 samples each, 62.5 s at
    // 48 kHz. The return on an empty list above keeps this from dividing by zero.
    const auto budget = static_cast<std::uint32_t>(std::min<std::uint64_t>(kPeakBudget / playable.size(), 0xFFFFFFFFu));
    // On failure whatever the call left in the buffer is overwritten with silence.
    if (set.PreviewSamples(0, count, wave.samples.data(), budget, wave.wholePeak) != 0) {
        std::fill(wave.samples.begin(), wave.samples.end(), zero);
        return wave;
    }
    // Judged by the values written, so a tone too faint to leave the zero level counts as silent.
    wave.silent = std::all_of(wave.samples.begin(), wave.samples.end(), [&](std::int32_t v) { return v == zero; });
    wave.ranges = SampleRanges(wave.samples);
    double peak = 0.0, squares = 0.0;
    for (const std::int32_t v : wave.samples) {
        const double x = wave.Relative(v);
        peak = std::max(peak, std::fabs(x));
        squares += x * x;
    }
    // Peak over RMS of the samples shown, about 1.41 for whole periods of one sine. The test
    // avoids dividing by zero on silence.
    wave.crest = squares > 0.0 ? peak / std::sqrt(squares / static_cast<double>(wave.samples.size())) : 0.0;
    return wave;
}

SampleRanges::Span WaveColumn(const WaveSamples& wave, int columns, int column)
{
    // Sample i stands at i·columns/(count - 1) pixels: column c holds those
    // from ceil(c·(count - 1)/columns) on, at least one as there are more
    // samples than columns; the last column takes the last sample too.
    const std::size_t count = wave.samples.size();
    const auto width = static_cast<std::size_t>(columns);
    const auto c = static_cast<std::size_t>(column);
    // Integer division rounded up. With 1001 samples and 100 columns, column 0 takes samples 0 to
    // 9 and column 99 takes 990 to 1000.
    auto firstOf = [&](std::size_t k) { return (k * (count - 1) + width - 1) / width; };
    return wave.ranges.Of(firstOf(c), c + 1 < width ? firstOf(c + 1) : count);
}

std::vector<SpectrumLine> SpectrumOf(const ToneSnapshot& tone, const QRectF& plot)
{
    std::vector<SpectrumLine> lines;
    double strongest = 0.0;
    for (const ToneSnapshot::Row& row : tone.rows) strongest = std::max(strongest, row.ratio);
    // At least 100 Hz, so that the logarithm of highest / kSpectrumLowest, a divisor below, stays
    // above zero even at rate 0.
    const double highest = std::max(tone.Nyquist(), kSpectrumLowest * 10.0);
    for (const ToneSnapshot::Row& row : tone.rows) {
        SpectrumLine line;
        line.row = row.row;
        line.frequency = row.frequency;
        // Zero for the strongest row and negative for weaker ones: half its ratio gives about -6
        // dB, a tenth of the way down the plot.
        line.level = 20.0 * std::log10(row.ratio / strongest);
        const double place = std::log(row.frequency / kSpectrumLowest) / std::log(highest / kSpectrumLowest);
        // A frequency outside the scale stands on the nearer edge; line.frequency keeps the true
        // figure.
        line.x = plot.left() + plot.width() * std::clamp(place, 0.0, 1.0);
        line.top = plot.top() + plot.height() * std::clamp(-line.level / kSpectrumRange, 0.0, 1.0);
        line.warning = !tone.Playable(row);
        lines.push_back(line);
    }
    return lines;
}

QString SpanText(double seconds)
{
    const double ms = seconds * 1000.0;
    return Number(ms, ms >= 10.0 ? 1 : ms >= 1.0 ? 2 : 3) + " ms";
}

QString CrestText(const WaveSamples& wave) { return Number(wave.crest, 2); }

QString ToneDescription(const ToneSnapshot& tone, const WaveSamples& wave)
{
    // Returns before lowest is dereferenced below, which an empty list would not allow.
    if (tone.rows.empty()) return "鳴っている信号がありません";
    // Searches every sounding row, also those at or above half the rate, which WaveformOf leaves
    // out of its own lowest. Of equal frequencies the first row is named.
    const auto lowest = std::min_element(tone.rows.begin(), tone.rows.end(),
                                         [](const auto& a, const auto& b) { return a.frequency < b.frequency; });
    QString text = QString("%1 分の波形。最も低い音は信号 %2 の %3 Hz。鳴っている信号は %4 個")
                       .arg(SpanText(wave.Seconds()))
                       .arg(lowest->row)
                       .arg(QString::number(lowest->frequency, 'g', 10))
                       .arg(tone.rows.size());
    if (wave.crest > 0.0) text += QString("。表示した波形のクレストファクタ %1").arg(CrestText(wave));
    if (wave.refused) text += "。fs/2 以上の信号があります";
    return text;
}

// asked narrows just the column strokes; the grid, the axes and the line through the samples are
// drawn whole.
void PaintWaveform(QPainter& painter, const QRectF& plot, const WaveSamples& wave, bool axes, const ToneColours& colours,
                   const std::optional<QRectF>& asked)
{
    painter.save();
    // Grid and columns stand on whole pixels: sharp without smoothing, and quicker.
    painter.setRenderHint(QPainter::Antialiasing, false);
    auto yOf = [&](std::int32_t value) { return plot.center().y() - wave.Relative(value) * plot.height() / 2.0; };
    const std::size_t count = wave.samples.size();
    auto xOf = [&](std::size_t i) {
        // A single sample stands in the middle, as count - 1 would be a zero divisor.
        return count > 1 ? plot.left() + plot.width() * i / (count - 1.0) : plot.center().x();
    };

    painter.setPen(QPen(colours.grid, 1.0));
    painter.drawLine(QPointF(plot.left(), plot.center().y()), QPointF(plot.right(), plot.center().y()));
    // The labels lie outside plot: the caller leaves room of 48 pixels on the left, 20 above, 34
    // below and 40 on the right.
    if (axes) {
        painter.setPen(colours.text);
        for (double relative : {-1.0, -0.5, 0.5, 1.0}) {
            const double y = plot.center().y() - relative * plot.height() / 2.0;
            painter.setPen(QPen(colours.grid, 1.0, Qt::DotLine));
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            painter.setPen(colours.text);
            painter.drawText(QRectF(plot.left() - 44, y - 8, 40, 16), Qt::AlignRight | Qt::AlignVCenter,
                             Number(relative, 1));
        }
        const double ms = wave.Seconds() * 1000.0;
        for (int k = 0; k <= 4; ++k) {
            const double x = plot.left() + plot.width() * k / 4.0;
            painter.setPen(QPen(colours.grid, 1.0, Qt::DotLine));
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            painter.setPen(colours.text);
            painter.drawText(QRectF(x - 40, plot.bottom() + 2, 80, 16), Qt::AlignHCenter | Qt::AlignTop,
                             Number(ms * k / 4.0, ms >= 10.0 ? 1 : 2));
        }
        painter.drawText(QRectF(plot.right() - 120, plot.bottom() + 18, 120, 16), Qt::AlignRight, "時間 [ms]");
        painter.drawText(QRectF(plot.left() - 48, plot.top() - 20, 240, 16), Qt::AlignLeft, "振幅 (フルスケール比)");
    }
    const int columns = std::max(1, static_cast<int>(plot.width()));
    // A fractional width is spread over the columns: 300.5 pixels make 300 columns slightly wider
    // than one pixel, filling the plot exactly.
    const double columnWidth = plot.width() / columns;
    // The count check sends a waveform whose ranges were not built to the line below, since
    // WaveColumn reads them unchecked.
    if (count > kSamplesPerColumnDrawn * columns && wave.ranges.Count() == count) {
        // Each column filled from its lowest to its highest sample, reaching to
        // its left neighbour's span where they part, so that the trace holds
        // together; a flat column is one pixel high. Only the columns asked for.
        const QRectF part = asked ? asked->intersected(plot) : plot;
        // Rounded outwards to whole columns: with columns one pixel wide, a strip from 10.4 to
        // 12.2 redraws columns 10, 11 and 12.
        const int first = std::clamp(static_cast<int>(std::floor((part.left() - plot.left()) / columnWidth)), 0, columns);
        const int end = part.isEmpty() ? first
                                       : std::clamp(static_cast<int>(std::ceil((part.right() - plot.left()) / columnWidth)),
                                                    first, columns);
        QVector<QRectF> strokes;
        strokes.reserve(end - first);
        for (int c = first; c < end; ++c) {
            SampleRanges::Span span = WaveColumn(wave, columns, c);
            if (c > 0) {
                // With 10 … 20 on the left and 30 … 40 here, the stroke becomes 20 … 40;
                // overlapping spans stay as they are. The neighbour is read from the samples even
                // when it lies outside the strip, so a partial paint gives the same strokes as a
                // full one.
                const SampleRanges::Span left = WaveColumn(wave, columns, c - 1);
                span = {std::min(span.low, left.high), std::max(span.high, left.low)};
            }
            const double top = yOf(span.high);
            strokes.append(QRectF(plot.left() + c * columnWidth, top, columnWidth, std::max(1.0, yOf(span.low) - top)));
        }
        // A pen would outline each rectangle and thicken the trace.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.trace);
        painter.drawRects(strokes);
    } else if (count > 0) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPolygonF line;
        line.reserve(static_cast<qsizetype>(count));
        for (std::size_t i = 0; i < count; ++i) line << QPointF(xOf(i), yOf(wave.samples[i]));
        painter.setPen(QPen(colours.trace, 1.2));
        painter.drawPolyline(line);
        // Few samples: each one shown as the point it is.
        if (plot.width() / count >= kPointSpacing) {
            painter.setBrush(colours.trace);
            for (const QPointF& point : line) painter.drawEllipse(point, 1.8, 1.8);
        }
    }
    painter.restore();
}

void PaintSpectrum(QPainter& painter, const QRectF& plot, const ToneSnapshot& tone, bool axes,
                   const ToneColours& colours)
{
    painter.save();
    // The same limit as in SpectrumOf; if the two differed, the lines would no longer stand at the
    // frequencies the axis shows.
    const double highest = std::max(tone.Nyquist(), kSpectrumLowest * 10.0);
    auto xOf = [&](double hertz) {
        return plot.left() +
               plot.width() *
                   std::clamp(std::log(hertz / kSpectrumLowest) / std::log(highest / kSpectrumLowest), 0.0, 1.0);
    };
    painter.setPen(QPen(colours.grid, 1.0));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    if (axes) {
        // One mark per decade: at 48 kHz these are 10, 100, 1000 and 10000 Hz.
        for (double hertz = kSpectrumLowest; hertz < highest; hertz *= 10.0) {
            const double x = xOf(hertz);
            painter.setPen(QPen(colours.grid, 1.0, Qt::DotLine));
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            painter.setPen(colours.text);
            painter.drawText(QRectF(x - 30, plot.bottom() + 2, 60, 16), Qt::AlignHCenter | Qt::AlignTop,
                             HertzText(hertz));
        }
        for (int dB = 0; dB >= -static_cast<int>(kSpectrumRange); dB -= 20) {
            const double y = plot.top() + plot.height() * (-dB / kSpectrumRange);
            painter.setPen(QPen(colours.grid, 1.0, Qt::DotLine));
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            painter.setPen(colours.text);
            painter.drawText(QRectF(plot.left() - 44, y - 8, 40, 16), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(dB));
        }
        painter.drawText(QRectF(plot.right() - 140, plot.bottom() + 18, 140, 16), Qt::AlignRight, "周波数 [Hz]");
        painter.drawText(QRectF(plot.left() - 48, plot.top() - 20, 240, 16), Qt::AlignLeft, "レベル [dB]");
    }
    // Half the sampling rate: the highest frequency the file can hold.
    painter.setPen(QPen(colours.warning, 1.0, Qt::DashLine));
    painter.drawLine(QPointF(plot.right(), plot.top()), QPointF(plot.right(), plot.bottom()));
    painter.setPen(colours.warning);
    painter.drawText(QRectF(plot.right() - 60, plot.top(), 58, 14), Qt::AlignRight | Qt::AlignTop, "fs/2");
    // Drawn in row order, so where two rows share a place the later one covers the earlier.
    for (const SpectrumLine& line : SpectrumOf(tone, plot)) {
        painter.setPen(QPen(line.warning ? colours.warning : colours.trace, 2.0));
        // Below the plot's range: a stub at the bottom, so that the row is not lost.
        painter.drawLine(QPointF(line.x, plot.bottom()), QPointF(line.x, std::min(line.top, plot.bottom() - 2.0)));
    }
    painter.restore();
}
