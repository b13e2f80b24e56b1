/*
 * Stores an integer on a control as a Qt property; an unset tag reads 0.
 */
#include "Tags.h"

#include <QObject>
#include <QVariant>

namespace {
constexpr char kTagProperty[] = "kalvoTag";
}

void SetTag(QObject* control, int tag) { control->setProperty(kTagProperty, tag); }

int GetTag(const QObject* control) { return control->property(kTagProperty).toInt(); }
