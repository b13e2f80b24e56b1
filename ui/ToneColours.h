// The colours the tone's pictures are drawn in, taken from the palette of the
// widget that shows them, so that they sit on a light desktop and on a dark
// one alike and change when the desktop's palette does.
#pragma once

#include <QColor>

class QPalette;

struct ToneColours {
    QColor paper;    ///< behind the plots: the palette's Base
    QColor frame;    ///< the view's border: Mid
    QColor text;     ///< captions, axes' numbers, the cursor's reading: Text
    QColor grid;     ///< the zero line and the axes' dotted lines: between paper and text
    QColor trace;    ///< the waveform and the spectrum's lines: Highlight, or Link when that stands out better
    QColor warning;  ///< half the rate and rows at or above it: a red that reads on this paper
    QColor cursor;   ///< the large view's cursor line

    static ToneColours From(const QPalette& palette);
};

/// The contrast between two colours as the WCAG defines it: 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
