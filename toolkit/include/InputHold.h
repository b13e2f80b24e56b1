// Holds back the user's input to one window while it lives, and hands it
// over in its original order on Release. The window meanwhile keeps painting,
// resizing and answering the window manager: only keys, clicks and the wheel
// wait. Other windows (dialogs among them) get their input as usual.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

class QEvent;
class QWidget;

class InputHold : public QObject {
public:
    explicit InputHold(QWidget* window);
    /// Drops whatever was held.
    ~InputHold() override;

    /// Stops holding and posts the held input to where it was going, once the
    /// window is active (it asks for that when it is not).
    void Release();
    /// Release, for an owner that goes before the input may be handed over:
    /// the hold deletes itself once it has handed it over.
    void ReleaseAndDelete();
    /// How many events are held now.
    std::size_t Held() const { return held_.size(); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    void PostHeld();

    QPointer<QWidget> window_;
    bool releasing_ = false;  // released, waiting for the window's activation
    bool deleteWhenPosted_ = false;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
    bool holding_ = true;
};
