// The window's controls are legible under light and dark desktop palettes: the
// window is rendered offscreen under each palette of a table, and contrasts are
// measured on the rendered pixels as WCAG defines them (relative luminance of
// sRGB, ratio (L1 + 0.05) / (L2 + 0.05)). Every measure looks for the strongest
// pixel of a region and takes backgrounds as a region's most frequent colour,
// never one chosen pixel, so that no check depends on how a font is rasterized
// or a curve anti-aliased.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Kalvo_main.h"
#include "WindowLook.h"

namespace {

// WCAG 2's thresholds: text against its background, and the parts of a control
// that show what it is and what state it is in (a check mark, a symbol).
constexpr double kTextContrast = 4.5;
constexpr double kMarkContrast = 3.0;
// A line that outlines a control against the window and against its own field:
// more than the 1.0 to 1.3 of the lines that vanished (Fusion's own outlines on
// the dark palettes below), less than the 1.62 to 1.65 of the faintest line on
// the light ones, the check box's.
constexpr double kLineContrast = 1.5;
// A group's frame against the window: more than the 1.47 to 1.50 of the etched
// frame drawn from the palette's mid and light colours on the dark palettes,
// less than the 1.70 it has on the light ones.
constexpr double kGroupFrameContrast = 1.6;
// The read-only field against an editable one.
constexpr double kDistinctField = 1.5;

double Luminance(QRgb pixel)
{
    const auto linear = [](int level) {
        const double c = level / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel)) + 0.0722 * linear(qBlue(pixel));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string Hex(QRgb pixel) { return QColor(pixel).name().toStdString(); }

std::string Where(const QRect& r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.left()) + "+" +
           std::to_string(r.top());
}

// The most frequent colour of a region: the background of whatever is drawn on it.
QRgb Background(const QImage& image, const QRect& region)
{
    std::map<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    }
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// The pixel of a region that stands out most from the given background.
QRgb Strongest(const QImage& image, const QRect& region, QRgb background)
{
    QRgb best = background;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            if (Contrast(image.pixel(x, y), background) > Contrast(best, background)) best = image.pixel(x, y);
        }
    }
    return best;
}

// Which sides of a control must show an outline: all four, or all but the right,
// where every edit of the window meets its unit list, which covers its end.
enum class Sides { All, LeftTopBottom };

// How well the outline of a control stands out from both the window around it
// and the control's own field: on each side, the pixel of a band along the edge
// (the middle third of the side, a few pixels deep, where an outline drawn with
// anti-aliasing lies whole) that stands out most from both; the weakest side
// counts.
double OutlineContrast(const QImage& image, const QRect& control, QRgb window, Sides sides = Sides::All)
{
    constexpr int kBand = 3;
    const QRgb field = Background(image, control.adjusted(kBand, kBand, -kBand, -kBand));
    const int across = control.width() / 3;
    const int down = control.height() / 3;
    std::vector<QRect> bands = {
        QRect(control.left() + across, control.top(), across, kBand),
        QRect(control.left() + across, control.bottom() - kBand + 1, across, kBand),
        QRect(control.left(), control.top() + down, kBand, down),
    };
    if (sides == Sides::All) bands.push_back(QRect(control.right() - kBand + 1, control.top() + down, kBand, down));
    double weakest = std::numeric_limits<double>::infinity();
    for (const QRect& band : bands) {
        double best = 1.0;
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                best = std::max(best, std::min(Contrast(pixel, window), Contrast(pixel, field)));
            }
        }
        weakest = std::min(weakest, best);
    }
    return weakest;
}

// Palettes as desktops hand them to Qt.
QPalette FusionLight() { return QApplication::style()->standardPalette(); }

// What Qt's GTK 3 platform theme gives under GTK_THEME=Adwaita:dark (Qt 6.4).
QPalette AdwaitaDark()
{
    QPalette palette;
    const struct {
        QPalette::ColorRole role;
        QRgb normal;
        QRgb disabled;
    } colours[] = {
        {QPalette::WindowText, 0xf0f0f0, 0x828282}, {QPalette::Button, 0x323232, 0x323232},
        {QPalette::Light, 0x4b4b4b, 0x4b4b4b},      {QPalette::Midlight, 0x2a2a2a, 0x2a2a2a},
        {QPalette::Dark, 0x212121, 0xbebebe},       {QPalette::Mid, 0x262626, 0x262626},
        {QPalette::Text, 0xf0f0f0, 0x828282},       {QPalette::BrightText, 0x4b4b4b, 0x4b4b4b},
        {QPalette::ButtonText, 0xf0f0f0, 0x828282}, {QPalette::Base, 0x242424, 0x323232},
        {QPalette::Window, 0x323232, 0x323232},     {QPalette::Shadow, 0x191919, 0x252525},
        {QPalette::Highlight, 0x308cc6, 0x919191},  {QPalette::HighlightedText, 0xf0f0f0, 0xf0f0f0},
        {QPalette::AlternateBase, 0x2b2b2b, 0x2b2b2b},
    };
    for (const auto& c : colours) {
        palette.setColor(QPalette::Active, c.role, QColor(c.normal));
        palette.setColor(QPalette::Inactive, c.role, QColor(c.normal));
        palette.setColor(QPalette::Disabled, c.role, QColor(c.disabled));
    }
    return palette;
}

// Palettes that Qt derives from one window colour, as a program or a desktop
// setting a single colour gets them: black fields and white text on a dark grey,
// white fields and black text on a classic light grey.
QPalette DerivedDark() { return QPalette(QColor(53, 53, 53)); }
QPalette DerivedLight() { return QPalette(QColor(212, 208, 200)); }

struct PaletteCase {
    const char* name;
    std::function<QPalette()> make;
};

void PrintTo(const PaletteCase& palette, std::ostream* out) { *out << palette.name; }

const PaletteCase kPalettes[] = {
    {"FusionLight", FusionLight},
    {"AdwaitaDark", AdwaitaDark},
    {"DerivedDark", DerivedDark},
    {"DerivedLight", DerivedLight},
};

class PaletteTest : public testing::TestWithParam<PaletteCase> {
protected:
    void SetUp() override
    {
        static const bool looked = (ApplyApplicationLook(), true);
        (void)looked;
        saved_ = QApplication::palette();
        QApplication::setPalette(GetParam().make());
        form_ = new TForm1;
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_));
    }
    void TearDown() override
    {
        delete form_;
        QApplication::setPalette(saved_);
    }

    template <typename Control>
    Control* Find(const char* name) const
    {
        auto* control = form_->findChild<Control*>(QString::fromUtf8(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    /// The window as it is drawn now; saved as NAME.png in the folder that
    /// KALVO_LOOK_PICTURES names, to be looked at.
    QImage Picture(const char* what) const
    {
        QImage image = form_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString folder = qEnvironmentVariable("KALVO_LOOK_PICTURES");
        if (!folder.isEmpty()) {
            image.save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(GetParam().name, what)));
        }
        return image;
    }

    /// Where a control lies in the window's picture.
    QRect Place(const QWidget* control) const { return QRect(control->mapTo(form_, QPoint(0, 0)), control->size()); }

    /// The background of the window: what most of it shows.
    static QRgb WindowBackground(const QImage& image) { return Background(image, image.rect()); }

    /// Where a check box's or radio button's indicator lies in the window's picture.
    QRect Indicator(const QAbstractButton* button, QStyle::SubElement element) const
    {
        QStyleOptionButton option;
        option.initFrom(button);
        return button->style()->subElementRect(element, &option, button).translated(Place(button).topLeft());
    }

    /// Text in a control's inner area against the area's background.
    static double TextContrast(const QImage& image, const QRect& area)
    {
        const QRect inner = area.adjusted(2, 2, -2, -2);
        const QRgb background = Background(image, inner);
        return Contrast(Strongest(image, inner, background), background);
    }

    QPalette saved_;
    TForm1* form_ = nullptr;
};

TEST_P(PaletteTest, EditsHaveAVisibleFrameAndLegibleText)
{
    auto* empty = Find<QLineEdit>("Edit_Sig02_Freq");
    auto* filled = Find<QLineEdit>("Edit_Amp");  // shows the overall amplitude from the start
    ASSERT_TRUE(empty != nullptr && filled != nullptr);
    ASSERT_FALSE(filled->text().isEmpty());
    const QImage image = Picture("window");
    const QRgb window = WindowBackground(image);

    for (const QLineEdit* edit : {empty, filled}) {
        EXPECT_GE(OutlineContrast(image, Place(edit), window, Sides::LeftTopBottom), kLineContrast)
            << edit->objectName().toStdString() << " at " << Where(Place(edit)) << " on " << Hex(window);
    }
    EXPECT_GE(TextContrast(image, Place(filled)), kTextContrast);
}

TEST_P(PaletteTest, ReadOnlyToneFieldIsDistinctAndLegible)
{
    auto* tone = Find<QLineEdit>("Edit_fTone");
    auto* editable = Find<QLineEdit>("Edit_Sig02_Freq");
    ASSERT_TRUE(tone != nullptr && editable != nullptr);
    ASSERT_TRUE(tone->isReadOnly());
    ASSERT_FALSE(tone->text().isEmpty());
    const QImage image = Picture("window");

    const QRgb field = Background(image, Place(tone).adjusted(2, 2, -2, -2));
    const QRgb editableField = Background(image, Place(editable).adjusted(2, 2, -2, -2));
    EXPECT_GE(Contrast(field, editableField), kDistinctField)
        << "read-only " << Hex(field) << ", editable " << Hex(editableField);
    EXPECT_GE(TextContrast(image, Place(tone)), kTextContrast) << "on " << Hex(field);
    EXPECT_GE(OutlineContrast(image, Place(tone), WindowBackground(image), Sides::LeftTopBottom), kLineContrast);
}

TEST_P(PaletteTest, CheckBoxesShowTheirBoxAndMark)
{
    auto* unchecked = Find<QCheckBox>("CheckBox_Sig02_Mute");
    auto* checked = Find<QCheckBox>("CheckBox_Sig03_Mute");
    ASSERT_TRUE(unchecked != nullptr && checked != nullptr);
    checked->setChecked(true);
    const QImage image = Picture("checked");

    const QRect box = Indicator(unchecked, QStyle::SE_CheckBoxIndicator);
    EXPECT_GE(OutlineContrast(image, box, WindowBackground(image)), kLineContrast);
    // The mark crosses the middle of a checked box: some pixel there stands out
    // from an empty box's field.
    const QRgb field = image.pixel(box.center());
    const QRect middle = QRect(-2, -2, 5, 5).translated(Indicator(checked, QStyle::SE_CheckBoxIndicator).center());
    EXPECT_GE(Contrast(Strongest(image, middle, field), field), kMarkContrast) << "field " << Hex(field);
}

TEST_P(PaletteTest, RadioButtonsShowTheirCircleAndMark)
{
    auto* group = Find<QGroupBox>("RadioGroup_Octave");
    ASSERT_NE(group, nullptr);
    const auto items = group->findChildren<QRadioButton*>();
    const auto selected = std::find_if(items.begin(), items.end(), [](auto* item) { return item->isChecked(); });
    const auto other = std::find_if(items.begin(), items.end(), [](auto* item) { return !item->isChecked(); });
    ASSERT_TRUE(selected != items.end() && other != items.end());
    const QImage image = Picture("window");

    const QRect empty = Indicator(*other, QStyle::SE_RadioButtonIndicator);
    EXPECT_GE(OutlineContrast(image, empty, WindowBackground(image)), kLineContrast);
    // The dot fills the middle of the selected circle.
    const QRgb field = image.pixel(empty.center());
    const QRect middle = QRect(-1, -1, 3, 3).translated(Indicator(*selected, QStyle::SE_RadioButtonIndicator).center());
    const QRgb dot = Strongest(image, middle, field);
    EXPECT_GE(Contrast(dot, field), kMarkContrast) << "dot " << Hex(dot) << ", field " << Hex(field);
}

TEST_P(PaletteTest, GroupBoxesShowTheirFrameAndCaption)
{
    auto* group = Find<QGroupBox>("GroupBox_Current");
    ASSERT_NE(group, nullptr);
    const QImage image = Picture("window");
    const QRect place = Place(group);
    const QRgb window = WindowBackground(image);

    // The frame's left side, at mid-height: an etched line in the group's first
    // two columns.
    const QRect side(place.left(), place.top() + place.height() / 3, 2, place.height() / 3);
    EXPECT_GE(Contrast(Strongest(image, side, window), window), kGroupFrameContrast);
    // The caption sits on the frame line, from a few pixels in.
    const int title = group->fontMetrics().height();
    const QRect caption(place.left() + 6, place.top(), group->fontMetrics().horizontalAdvance(group->title()), title);
    EXPECT_GE(Contrast(Strongest(image, caption, window), window), kTextContrast);
}

TEST_P(PaletteTest, SlidersShowTheirTrackAndTicks)
{
    auto* bar = Find<QSlider>("TrackBar_Sig02_Amp");  // at the far left: its track lies bare
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->value(), bar->minimum());
    const QImage image = Picture("window");
    const QRgb window = WindowBackground(image);

    // Right of the thumb: the track in the upper half, the ticks in the lower.
    const QRect place = Place(bar);
    const QRect right(place.center().x(), place.top(), place.width() / 2 - 2, place.height());
    const QRect track(right.left(), right.top(), right.width(), right.height() / 2);
    const QRect ticks(right.left(), right.top() + right.height() / 2, right.width(), right.height() / 2);
    EXPECT_GE(Contrast(Strongest(image, track, window), window), kLineContrast);
    EXPECT_GE(Contrast(Strongest(image, ticks, window), window), kLineContrast);
}

TEST_P(PaletteTest, ButtonsAndListsShowTheirCaptionsAndSymbols)
{
    const QImage image = Picture("window");
    for (const char* name : {"Button_Sig01_Tone", "Button_FreqClear", "Button_SavetoFile"}) {
        auto* button = Find<QPushButton>(name);
        ASSERT_NE(button, nullptr);
        EXPECT_GE(TextContrast(image, Place(button)), kTextContrast) << name;
    }
    for (const char* name : {"ComboBox_fSamp", "ComboBox_Sig01_Freq_Unit"}) {
        auto* list = Find<QComboBox>(name);
        ASSERT_NE(list, nullptr);
        EXPECT_GE(TextContrast(image, Place(list)), kTextContrast) << name;
    }
    // The player's play, pause and stop symbols on their buttons.
    for (const char* name : {"play", "pause", "stop"}) {
        auto* button = Find<QToolButton>(name);
        ASSERT_NE(button, nullptr);
        EXPECT_GE(TextContrast(image, Place(button)), kMarkContrast) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Palettes, PaletteTest, testing::ValuesIn(kPalettes),
                         [](const testing::TestParamInfo<PaletteCase>& info) { return std::string(info.param.name); });

}  // namespace
