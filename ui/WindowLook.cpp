#include "WindowLook.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOption>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <initializer_list>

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
QLineEdit#Edit_fTone { background: #b4b4b4; }
)";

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

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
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
        painter->setPen(option->palette.color(QPalette::Mid));
        painter->drawRect(frame);
        painter->setPen(option->palette.color(QPalette::Light));
        painter->drawRect(frame.translated(1, 1));
        painter->restore();
        proxy()->drawItemText(painter, label, Qt::AlignCenter | Qt::TextShowMnemonic, option->palette,
                              option->state & State_Enabled, box->text, QPalette::WindowText);
    }

private:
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

void PlaceWindow(QWidget* window)
{
    window->resize(kOuterWidth - 2 * kFrameWidth, kOuterHeight - kTitleHeight - 2 * kFrameWidth);
    window->move(kLeft, kTop);
}
