// The tone the rows describe, seen: a small view in the window's free corner
// (the waveform or, after a click, the line spectrum) and, on a double-click
// or from its menu, a large resizable window with both, axes and a cursor.
// Both follow the values the rows hold; they never collect the settings,
// never change a field and never take the keyboard focus. They are told of
// every change by a watcher on the window's controls, have their waveform
// computed by a worker thread, and draw in the palette's colours.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "ChangeWatcher.h"
#include "TonePicture.h"
#include "ToneWorker.h"

class QAction;

/// The large view: waveform above, spectrum below.
class ToneWindow : public QWidget {
public:
    explicit ToneWindow(QWidget* parent);
    /// Asks for the picture of tone; it is shown when computed.
    void SetTone(const ToneSnapshot& tone);
    /// Makes the time span factor times longer (or shorter, below 1).
    void Zoom(double factor);
    /// The zoom asked for last (the picture shown may still be of the one before).
    double ZoomFactor() const { return zoom_; }
    const ToneSnapshot& Tone() const { return shown_->tone; }
    const WaveSamples& Wave() const { return shown_->wave; }
    /// The picture shown is of the newest tone and zoom asked for.
    bool Current() const { return !worker_.Busy(); }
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
    /// What a cursor at point covers: its line and its reading.
    QRegion CursorArea(const std::optional<QPointF>& point) const;
    void MoveCursor(std::optional<QPointF> point);
    void Show(std::shared_ptr<const ToneResult> result);

    ToneSnapshot wanted_;
    double zoom_ = 1.0;
    std::shared_ptr<const ToneResult> shown_ = std::make_shared<ToneResult>();
    /// A pointer's move repaints only the strips of the cursor's line and
    /// reading, where it was and where it is.
    std::optional<QPointF> cursor_;
    ToneWorker worker_;
};

class ToneView : public QWidget {
public:
    enum class Mode { Waveform, Spectrum };

    /// Placed at geometry in parent; tone reads what the rows describe now,
    /// after any change to a control under watched. Its menu offers live,
    /// the window's own action.
    ToneView(QWidget* parent, const QRect& geometry, std::function<ToneSnapshot()> tone, QAction* live,
             const QWidget* watched);

    Mode CurrentMode() const { return mode_; }
    void SetMode(Mode mode);
    /// What the picture shown was computed from.
    const ToneSnapshot& Tone() const { return shown_->tone; }
    const WaveSamples& Wave() const { return shown_->wave; }
    /// Reads the rows again and, when they changed, asks for their picture;
    /// the watcher calls it after every change of a control.
    void Follow();
    /// The picture shown is of what the rows held when last followed.
    bool Current() const { return !worker_.Busy(); }
    /// Told of the window's changes.
    const ChangeWatcher& Watcher() const { return watcher_; }
    /// A change that no control shows (the rows' start phases): followed as
    /// a control's would be.
    void NotifyChange() { watcher_.Notify(); }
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
    std::function<ToneSnapshot()> tone_;
    QAction* live_;
    std::optional<ToneSnapshot> followed_;
    std::shared_ptr<const ToneResult> shown_ = std::make_shared<ToneResult>();
    Mode mode_ = Mode::Waveform;
    Mode modeBeforeClicks_ = Mode::Waveform;
    QElapsedTimer lastPress_;
    QPointer<ToneWindow> large_;
    ToneWorker worker_;
    ChangeWatcher watcher_;
};
