// Integer tags on controls: every control of a row carries the row's index,
// and the shared handlers find their row through the sender's tag.
#pragma once

class QObject;

void SetTag(QObject* control, int tag);
/// The control's tag; 0 for a control that never got one.
int GetTag(const QObject* control);
