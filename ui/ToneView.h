// The tone the rows describe, seen: a small view in the window's free corner
// (the waveform or, after a click, the line spectrum) and, on a double-click
// or from its menu, a large resizable window with both, axes and a cursor.
// Both follow the values the rows hold; they never collect the settings,
// never change a field and never take the keyboard focus.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

#include "TonePicture.h"

class TForm1;

/// The large view: waveform above, spectrum below.
class ToneWindow : public QWidget {
public:
    explicit ToneWindow(QWidget* parent);
    void SetTone(const ToneSnapshot& tone);
    /// Makes the time span factor times longer (or shorter, below 1).
    void Zoom(double factor);
    double ZoomFactor() const { return zoom_; }
    const Waveform& Wave() const { return wave_; }
    /// What the cursor reads at a point of the window ("" away from the plots).
    QString ReadingAt(const QPointF& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF WavePlot() const;
    QRectF SpectrumPlot() const;

    ToneSnapshot tone_;
    Waveform wave_;
    double zoom_ = 1.0;
    std::optional<QPointF> cursor_;
};

class ToneView : public QWidget {
public:
    enum class Mode { Waveform, Spectrum };

    ToneView(TForm1* form, const QRect& geometry);

    Mode CurrentMode() const { return mode_; }
    void SetMode(Mode mode);
    const ToneSnapshot& Tone() const { return tone_; }
    const Waveform& Wave() const { return wave_; }
    /// Reads the rows again and redraws when they changed; its timer calls it.
    void Follow();
    void OpenLargeView();
    /// The large view while it is open.
    ToneWindow* LargeView() const { return large_; }
    void CloseLargeView();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TForm1* form_;
    QTimer timer_;
    ToneSnapshot tone_;
    Waveform wave_;
    bool followed_ = false;
    Mode mode_ = Mode::Waveform;
    Mode modeBeforeClicks_ = Mode::Waveform;
    QElapsedTimer lastPress_;
    QPointer<ToneWindow> large_;
};
