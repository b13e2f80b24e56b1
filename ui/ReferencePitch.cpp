// The scale panel's A4 for this session. Orchestras tune anywhere from 415 Hz
// (baroque pitch) to 466 Hz; nothing keeps the choice from one run to the next.
#include <QGroupBox>

#include <algorithm>

#include "Kalvo_main.h"

QString ScaleCaption(int referenceA4)
{
    // Only a departure from the standard is named, so the panel reads as
    // ever at the usual tuning and cannot be misread at another.
    return referenceA4 == static_cast<int>(kStandardA4) ? QStringLiteral("音階")
                                                        : QStringLiteral("音階（A4 = %1 Hz）").arg(referenceA4);
}

void TForm1::SetReferencePitch(int hertz)
{
    // The document tells the panel, which shows it (ShowOutputSettings).
    Document.SetReferencePitch(std::clamp(hertz, kMinReferenceA4, kMaxReferenceA4));
}
