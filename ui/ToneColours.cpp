#include "ToneColours.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// Lines of one or two pixels need at least this contrast to read as lines (WCAG's figure for graphics).
constexpr double kLineContrast = 3.0;

double Luminance(const QColor& colour)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor Mix(const QColor& a, const QColor& b, double share)
{
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    return QColor::fromRgbF(static_cast<float>(x.redF() + (y.redF() - x.redF()) * share),
                            static_cast<float>(x.greenF() + (y.greenF() - x.greenF()) * share),
                            static_cast<float>(x.blueF() + (y.blueF() - x.blueF()) * share));
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ToneColours ToneColours::From(const QPalette& palette)
{
    ToneColours colours;
    colours.paper = palette.color(QPalette::Active, QPalette::Base);
    colours.text = palette.color(QPalette::Active, QPalette::Text);
    colours.frame = palette.color(QPalette::Active, QPalette::Mid);
    colours.grid = Mix(colours.paper, colours.text, 0.25);
    colours.cursor = Mix(colours.paper, colours.text, 0.75);
    const bool dark = Luminance(colours.paper) < Luminance(colours.text);

    // The desktop's accent; a palette whose Highlight is meant behind text, not
    // on Base, falls back to its Link colour, then to the text's own.
    colours.trace = palette.color(QPalette::Active, QPalette::Highlight);
    for (const QColor& candidate : {palette.color(QPalette::Active, QPalette::Link), colours.text}) {
        if (ContrastRatio(colours.trace, colours.paper) >= kLineContrast) break;
        colours.trace = candidate;
    }
    // GNOME's error reds: the light one is too dark on a dark paper, the dark one too pale on white.
    colours.warning = dark ? QColor(0xff, 0x7b, 0x63) : QColor(0xc0, 0x1c, 0x28);
    return colours;
}
