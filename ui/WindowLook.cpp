#include "WindowLook.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOption>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "KalvoIcon.h"

namespace {

// The layout is drawn for these sizes; the client area is the outer size less
// a thin frame and the title bar of the desktop it was designed on.
constexpr int kOuterWidth = 786;
constexpr int kOuterHeight = 556;
constexpr int kFrameWidth = 4;
constexpr int kTitleHeight = 19;
constexpr int kLeft = 466;
constexpr int kTop = 125;
constexpr int kFontPixels = 12;

constexpr char kStyleSheet[] = R"(
QLineEdit { padding: 0px; }
)";

// Every colour below comes from the desktop's palette, so that the window reads
// as well on a dark desktop as on a light one. Lines that must stand out from
// the window lie a fixed share of the way from the window colour toward the text
// colour: on a light palette that is where Fusion puts them, and on a dark one
// they come out lighter than the window instead of vanishing into it.
constexpr double kOutlineShare = 0.285;   // edits, lists, check boxes, radio circles, sliders
constexpr double kGroupLineShare = 0.23;  // the etched frame of a group box
constexpr double kReadOnlyShare = 0.245;  // the read-only field's background: #b4b4b4 on Fusion's light palette
// Fusion draws those outlines as the window colour darkened by this factor (in
// percent), a line that disappears on a dark window.
constexpr int kFusionOutlineDarkening = 140;

QColor Mix(const QColor& from, const QColor& to, double share)
{
    const auto blend = [share](int a, int b) { return qRound(a + (b - a) * share); };
    return QColor(blend(from.red(), to.red()), blend(from.green(), to.green()), blend(from.blue(), to.blue()));
}

QColor TowardText(const QPalette& palette, QPalette::ColorGroup group, double share)
{
    return Mix(palette.color(group, QPalette::Window), palette.color(group, QPalette::Text), share);
}

// The palette handed to Fusion for a frame, an indicator or a slider: its window
// colour is the one that Fusion's darkening turns into our outline (Fusion takes
// nothing else from the window colour there). On Fusion's light palette that is
// the window colour itself, so nothing changes there.
QPalette WithVisibleOutline(QPalette palette)
{
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor outline = TowardText(palette, group, kOutlineShare);
        // Whole 8-bit levels, as palettes hold them: Fusion's light window comes back unchanged.
        palette.setColor(group, QPalette::Window, QColor(outline.lighter(kFusionOutlineDarkening).rgb()));
    }
    return palette;
}

// A read-only field (the scale panel's tone) stands apart from the editable
// ones: grey under dark text on a light desktop, a lighter grey under light text
// on a dark one. It is drawn as if cut from a panel of that grey, so its frame
// is drawn from the grey too.
QPalette WithReadOnlyBase(QPalette palette)
{
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor grey = TowardText(palette, group, kReadOnlyShare);
        palette.setColor(group, QPalette::Base, grey);
        palette.setColor(group, QPalette::Window, grey);
    }
    return palette;
}

enum class Legible { Outline, ReadOnlyField };

// The palettes handed to Fusion, made once for each palette the widgets carry.
// Fusion keeps what it has drawn (grooves, handles, lists) under the palette's
// identity, so widgets with the same colours, each with its own copy of them
// under a style sheet, get the same palette, paint after paint; and a frame that
// Fusion draws inside a panel already made legible is not changed twice.
class LegiblePalettes {
public:
    QPalette Of(const QPalette& source, Legible kind)
    {
        for (const Entry& entry : entries_) {
            if (entry.legible.cacheKey() == source.cacheKey()) return source;
        }
        const auto same = [&](const Entry& entry) {
            return entry.kind == kind && (entry.source.cacheKey() == source.cacheKey() || entry.source == source);
        };
        auto found = std::find_if(entries_.begin(), entries_.end(), same);
        if (found == entries_.end()) {
            // Colours change only with the desktop's palette: a few palettes.
            if (entries_.size() >= kRemembered) entries_.clear();
            const QPalette legible =
                WithVisibleOutline(kind == Legible::ReadOnlyField ? WithReadOnlyBase(source) : source);
            found = entries_.insert(entries_.end(), Entry{kind, source, legible});
        }
        QPalette legible = found->legible;
        legible.setCurrentColorGroup(source.currentColorGroup());
        return legible;
    }

private:
    struct Entry {
        Legible kind;
        QPalette source;
        QPalette legible;
    };
    static constexpr std::size_t kRemembered = 16;
    std::vector<Entry> entries_;
};

// The player's play, pause and stop symbols, drawn in the button text colour of
// the palette in force when they are painted: Qt's own are black pictures, lost
// on a dark button, and a desktop's icon theme may give faint grey outlines.
class PlayerSymbol : public QIconEngine {
public:
    explicit PlayerSymbol(QStyle::StandardPixmap kind) : kind_(kind) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const QPalette palette = QGuiApplication::palette();
        const QColor colour =
            palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        // Drawn on a 16-pixel grid, as the symbols were designed, scaled to the rect.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / kGrid, rect.height() / kGrid);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        switch (kind_) {
        case QStyle::SP_MediaPlay: {
            QPainterPath triangle;
            triangle.moveTo(3, 1);
            triangle.lineTo(13.5, 7.5);
            triangle.lineTo(3, 14);
            triangle.closeSubpath();
            painter->drawPath(triangle);
            break;
        }
        case QStyle::SP_MediaPause:
            painter->drawRect(QRectF(3, 3, 4, 10));
            painter->drawRect(QRectF(9, 3, 4, 10));
            break;
        default:
            painter->drawRect(QRectF(2, 2, 12, 12));
            break;
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return picture;
    }

    QIconEngine* clone() const override { return new PlayerSymbol(kind_); }

private:
    static constexpr double kGrid = 16;
    QStyle::StandardPixmap kind_;
};

// Fusion, fitted to a pixel layout made for a classic desktop: drop-down lists
// of 41 to 57 pixels need a slim arrow to show their item whole, and group
// boxes carry their caption on the frame line rather than above it.
class CompactStyle : public QProxyStyle {
public:
    CompactStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        const QRect r = option->rect;
        if (control == CC_ComboBox) {
            if (part == SC_ComboBoxArrow) return QRect(r.right() - kArrowWidth, r.top() + 1, kArrowWidth, r.height() - 2);
            if (part == SC_ComboBoxEditField) return QRect(r.left() + 3, r.top() + 1, r.width() - 4 - kArrowWidth, r.height() - 2);
        }
        if (control == CC_Slider && part == SC_SliderHandle) {
            // The whole 18-pixel thumb inside the 20-pixel bar, from its top;
            // the ticks stay below the track.
            QRect handle = QProxyStyle::subControlRect(control, option, part, widget);
            handle.moveTop(r.top());
            return handle;
        }
        if (control == CC_GroupBox) {
            const int title = option->fontMetrics.height();
            if (part == SC_GroupBoxFrame) return r.adjusted(0, title / 2, 0, 0);
            if (part == SC_GroupBoxContents) return r.adjusted(2, title, -2, -2);
            if (part == SC_GroupBoxLabel) {
                const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
                const int width = box != nullptr ? option->fontMetrics.horizontalAdvance(box->text) + 4 : 0;
                return QRect(r.left() + kTitleIndent, r.top(), width, title);
            }
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_DefaultFrameWidth:
            // A one-pixel frame leaves a 65-pixel edit room for nine digits.
            if (qobject_cast<const QLineEdit*>(widget) != nullptr) return 1;
            break;
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            // The mute boxes are 13 pixels wide: the whole box must fit.
            return kIndicatorSize;
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            // The octave items are 14 pixels apart: circles that do not touch.
            return kRadioSize;
        case PM_SliderThickness:
            // The thumb is 18 pixels long across the track, as designed.
            return kThumbLength;
        case PM_SliderLength:
            return kThumbWidth;
        default:
            break;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const auto draw = [&](const QStyleOption* legible) {
            QProxyStyle::drawPrimitive(element, legible, painter, widget);
        };
        switch (element) {
        case PE_PanelLineEdit:
        case PE_FrameLineEdit: {
            const Legible kind = option->state & State_ReadOnly ? Legible::ReadOnlyField : Legible::Outline;
            if (Legibly<QStyleOptionFrame>(option, kind, draw)) return;
            break;
        }
        case PE_IndicatorCheckBox:
        case PE_IndicatorRadioButton:
            if (Legibly<QStyleOptionButton>(option, Legible::Outline, draw)) return;
            break;
        default:
            break;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        if (icon == SP_MediaPlay || icon == SP_MediaPause || icon == SP_MediaStop) return QIcon(new PlayerSymbol(icon));
        return QProxyStyle::standardIcon(icon, option, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto draw = [&](const QStyleOption* legible) {
            QProxyStyle::drawComplexControl(control, static_cast<const QStyleOptionComplex*>(legible), painter, widget);
        };
        if (control == CC_Slider && Legibly<QStyleOptionSlider>(option, Legible::Outline, draw)) return;
        if (control == CC_ComboBox && Legibly<QStyleOptionComboBox>(option, Legible::Outline, draw)) return;
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || box == nullptr) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // An etched frame, broken where the caption sits on it.
        const QRect frame = subControlRect(CC_GroupBox, option, SC_GroupBoxFrame, widget).adjusted(0, 0, -1, -1);
        const QRect label = subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget);
        painter->save();
        painter->setClipRegion(QRegion(option->rect).subtracted(QRegion(label)));
        painter->setPen(Mix(option->palette.color(QPalette::Window), option->palette.color(QPalette::WindowText),
                            kGroupLineShare));
        painter->drawRect(frame);
        painter->setPen(option->palette.color(QPalette::Light));
        painter->drawRect(frame.translated(1, 1));
        painter->restore();
        proxy()->drawItemText(painter, label, Qt::AlignCenter | Qt::TextShowMnemonic, option->palette,
                              option->state & State_Enabled, box->text, QPalette::WindowText);
    }

private:
    // Has Fusion draw from a copy of option, of its own kind, with a legible palette.
    template <typename Option, typename Draw>
    bool Legibly(const QStyleOption* option, Legible kind, Draw draw) const
    {
        const auto* typed = qstyleoption_cast<const Option*>(option);
        if (typed == nullptr) return false;
        Option legible(*typed);
        legible.palette = palettes_.Of(typed->palette, kind);
        draw(&legible);
        return true;
    }

    mutable LegiblePalettes palettes_;
    static constexpr int kArrowWidth = 11;
    static constexpr int kTitleIndent = 6;
    static constexpr int kIndicatorSize = 13;
    static constexpr int kRadioSize = 12;
    static constexpr int kThumbLength = 18;
    static constexpr int kThumbWidth = 10;
};

// The first of names that is installed, then the rest that are, at 12 pixels.
QFont FontOf(std::initializer_list<const char*> names)
{
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const char* name : names) {
        if (installed.contains(QString::fromUtf8(name))) families << QString::fromUtf8(name);
    }
    QFont font;
    if (!families.isEmpty()) font.setFamilies(families);
    font.setPixelSize(kFontPixels);
    return font;
}

// The layout was drawn with MS P Gothic, whose digits are 6 pixels wide at 12
// pixels. Where it is not installed, Noto Sans Mono CJK JP has the same digits
// and a point that reads as a point at this size (IPA Gothic's, with the same
// widths, looks like a comma: "440,000"). Fontconfig would quietly alias the
// name to a font with wider digits that overflow the 65-pixel edits, so the
// choice is made here.
QFont InterfaceFont() { return FontOf({"ＭＳ Ｐゴシック", "MS PGothic", "Noto Sans Mono CJK JP", "IPAGothic"}); }

}  // namespace

// Labels hold no figures to line up: a proportional Gothic, as designed, gives
// "サンプリング周波数" and "量子化ビット数" the width they have in the layout.
QFont LabelFont() { return FontOf({"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "Noto Sans Mono CJK JP"}); }

void ApplyApplicationLook()
{
    // Fusion draws the same everywhere, so the pixel layout holds on any desktop.
    QApplication::setStyle(new CompactStyle);
    // Set for the application: a widget that a style-sheet rule matches takes
    // its font from the application, not from its parent.
    QApplication::setFont(InterfaceFont());
}

void ApplyWindowLook(QWidget* window)
{
    window->setFont(InterfaceFont());
    window->setStyleSheet(kStyleSheet);
    window->setBackgroundRole(QPalette::Button);
    window->setAutoFillBackground(true);

    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(IconImage(32)));
    icon.addPixmap(QPixmap::fromImage(IconImage(16)));
    window->setWindowIcon(icon);
}

void PlaceWindow(QWidget* window, int menuHeight)
{
    window->resize(kOuterWidth - 2 * kFrameWidth, kOuterHeight - kTitleHeight - 2 * kFrameWidth + menuHeight);
    window->move(kLeft, kTop);
}
