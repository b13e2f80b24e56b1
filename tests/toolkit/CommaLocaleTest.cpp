// Run with a locale whose decimal separator is a comma (LC_ALL=de_DE.UTF-8):
// the comma is accepted, and the point that every display writes still is.
#include <gtest/gtest.h>

#include <QLocale>

#include "DecimalConversion.h"

TEST(TextToFloatInCommaLocale, ReadsBothSeparators)
{
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(TextToFloat(QStringLiteral("440.000")), 440.0);
    EXPECT_EQ(TextToFloat(QStringLiteral("0,44")), 0.44);
    EXPECT_EQ(TextToFloat(QStringLiteral(" 1,5e3 ")), 1500.0);
    EXPECT_EQ(QString::asprintf("%.3lf", 440.0), QStringLiteral("440.000")) << "displays always write a point";
    EXPECT_THROW(TextToFloat(QStringLiteral("1,5,")), ConversionError);
    EXPECT_THROW(TextToFloat(QStringLiteral("1.5,0")), ConversionError);
}
