// One notice for every change a user or a command makes to a window's
// controls, whoever makes it: the watcher listens to the controls' own change
// signals (a text, a list's pick, a bar, a box, a button, an edit left), so no
// handler has to remember to tell anyone. Changes are gathered into at most
// one notice a frame, and nothing runs while nothing changes.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

class ChangeWatcher : public QObject {
public:
    /// changed runs on the GUI thread, at most once a frame, after any change.
    ChangeWatcher(QObject* parent, std::function<void()> changed);

    /// Listens to every line edit, list, bar and button under root as it is now.
    void Watch(const QWidget* root);
    /// Something changed: changed runs at once when the last notice is a frame
    /// old, else when the frame is over; further changes until then join this one.
    void Notify();
    /// A notice is on its way.
    bool Waiting() const { return frame_.isActive(); }

    /// The shortest time between two notices: a frame of a 60 Hz screen.
    static constexpr int kFrameMilliseconds = 16;

private:
    void Deliver();

    std::function<void()> changed_;
    QTimer frame_;  ///< runs only between a change and its notice
    QElapsedTimer sinceNotice_;
};
