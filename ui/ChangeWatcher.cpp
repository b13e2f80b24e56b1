#include "ChangeWatcher.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

ChangeWatcher::ChangeWatcher(QObject* parent, std::function<void()> changed)
    : QObject(parent), changed_(std::move(changed)), frame_(this)
{
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);  // never sooner than the frame's end
    connect(&frame_, &QTimer::timeout, this, [this] { Deliver(); });
}

void ChangeWatcher::Watch(const QWidget* root)
{
    // Programmatic changes (a bulk command, harmonics, a field redisplaying
    // itself) raise these signals as typing does; leaving an edit covers the
    // values that reach the settings only then, and a click those that a
    // command takes in without changing any control.
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        connect(edit, &QLineEdit::textChanged, this, &ChangeWatcher::Notify);
        connect(edit, &QLineEdit::editingFinished, this, &ChangeWatcher::Notify);
    }
    for (QComboBox* list : root->findChildren<QComboBox*>())
        connect(list, &QComboBox::currentIndexChanged, this, &ChangeWatcher::Notify);
    for (QAbstractSlider* bar : root->findChildren<QAbstractSlider*>())
        connect(bar, &QAbstractSlider::valueChanged, this, &ChangeWatcher::Notify);
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        connect(button, &QAbstractButton::toggled, this, &ChangeWatcher::Notify);
        connect(button, &QAbstractButton::clicked, this, &ChangeWatcher::Notify);
    }
}

void ChangeWatcher::Notify()
{
    if (frame_.isActive()) return;
    const qint64 frameLeft =
        sinceNotice_.isValid() ? std::max<qint64>(0, kFrameMilliseconds - sinceNotice_.elapsed()) : 0;
    // Even at once it waits for the event loop: every change one handler makes comes as one notice.
    frame_.start(static_cast<int>(frameLeft));
}

void ChangeWatcher::Deliver()
{
    sinceNotice_.start();
    changed_();
}
