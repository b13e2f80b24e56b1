// Run in a locale whose decimal separator is a comma (LC_ALL=de_DE.UTF-8, built
// into the build tree): the comma is accepted, and every number the program
// prints, on screen or in its diagnostics, keeps its point.
#include <gtest/gtest.h>

#include <QLocale>

#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <string>

#include "DecimalConversion.h"
#include "SynSine.h"

TEST(CommaLocale, IsTheEnvironmentsLocale)
{
    // Without it every other test here would pass for the wrong reason.
    const locale_t user = ::newlocale(LC_NUMERIC_MASK, "", nullptr);
    ASSERT_NE(user, nullptr) << "the comma locale is not installed";
    EXPECT_STREQ(::nl_langinfo_l(RADIXCHAR, user), ",");
    ::freelocale(user);
    EXPECT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
}

TEST(CommaLocale, TypedNumbersReadWithEitherSeparator)
{
    EXPECT_EQ(TextToFloat(QStringLiteral("440.000")), 440.0);
    EXPECT_EQ(TextToFloat(QStringLiteral("0,44")), 0.44);
    EXPECT_EQ(TextToFloat(QStringLiteral(" 1,5e3 ")), 1500.0);
    EXPECT_EQ(TextToFloat(QStringLiteral("０，４４")), 0.44) << "the full-width comma is the comma";
    EXPECT_THROW(TextToFloat(QStringLiteral("1,5,")), ConversionError);
    EXPECT_THROW(TextToFloat(QStringLiteral("1.5,0")), ConversionError);
}

TEST(CommaLocale, PrintedNumbersKeepTheirPoint)
{
    EXPECT_EQ(FormatDecimal("%.3lf", 440.0625), QStringLiteral("440.062"));
    char text[32];
    std::snprintf(text, sizeof text, "%lf", -1.5);
    EXPECT_STREQ(text, "-1.500000") << "the application sets the numeric locale back to C";

    SynSine set;
    ASSERT_EQ(set.AllocSynSine(8000, 16, 1.0, 1, true), 0);
    testing::internal::CaptureStdout();
    set.SetFrequency(0, -1.5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SynSine::SetFrequency:設定する周波数値が不正です(-1.500000)\n");
}
