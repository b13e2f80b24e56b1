// The scale panel: its note's tone, and its A4 for this session. Orchestras
// tune anywhere from 415 Hz (baroque pitch) to 466 Hz; nothing keeps the
// choice from one run to the next.
#include <QAction>
#include <QGroupBox>
#include <QMenu>

#include <algorithm>
#include <cstdio>

#include "Controls.h"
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

std::string NoteString(int letterIndex, int accidentalIndex, int octaveIndex)
{
    char text[4];
    std::snprintf(text, sizeof text, "%c%c%c", "bagfedc"[letterIndex], "snf"[accidentalIndex], '8' - octaveIndex);
    return text;
}

void TForm1::CalcTonePitch(QObject*)
{
    const std::string note =
        NoteString(RadioGroup_PName->ItemIndex(), RadioGroup_Key->ItemIndex(), RadioGroup_Octave->ItemIndex());
    const auto temperament = static_cast<std::uint8_t>(RadioGroup_Pitch->ItemIndex());
    panelReferenceA4_ = Document.ReferencePitch();
    FreqRow[0].SetValue(PnOcttoFreq(note.c_str(), temperament, panelReferenceA4_));
}

void TForm1::ShowReferenceInMenu()
{
    // The item of the pitch in use is checked; any other is "other".
    bool listed = false;
    for (QAction* action : ReferenceMenu->actions()) {
        if (action->data().isValid() && action->data().toInt() == ReferencePitch()) {
            action->setChecked(true);
            listed = true;
        }
    }
    Action_OtherPitch->setChecked(!listed);
}
