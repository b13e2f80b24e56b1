// The window's folding of full-width forms: the table kalvo-render's tests
// share, and random numbers typed in mixed widths read as their ASCII forms.
#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <random>
#include <string>

#include "DecimalConversion.h"
#include "FullWidthCases.h"
#include "FullWidthForms.h"

namespace {

TEST(FoldFullWidth, TheSharedTable)
{
    for (const FullWidthCase& c : kFullWidthCases) {
        EXPECT_EQ(FoldFullWidth(QString::fromUtf8(c.typed)), QString::fromUtf8(c.read)) << c.typed;
    }
}

TEST(FoldFullWidth, LoneSurrogatesPassThrough)
{
    // A QString may hold half a pair (a paste of broken text): it stays.
    const QString broken = QString(QChar(0xd835)) + QStringLiteral("１") + QChar(0xdfce);
    EXPECT_EQ(FoldFullWidth(broken), QString(QChar(0xd835)) + QStringLiteral("1") + QChar(0xdfce));
}

// The full-width form of an ASCII character, for the random texts below.
QChar Wide(char c)
{
    if (c == ' ') return QChar(0x3000);
    return QChar(static_cast<char16_t>(c - 0x21 + 0xff01));
}

TEST(TextToFloat, RandomTextsInMixedWidthsReadAsTheirAsciiForms)
{
    std::mt19937 random(20260);
    const std::string alphabet = "0123456789012345678901234567890123456789+-.eE  x";
    int accepted = 0;
    for (int run = 0; run < 20000; ++run) {
        std::string ascii(1 + random() % 10, ' ');
        for (char& c : ascii) c = alphabet[random() % alphabet.size()];
        QString typed;
        for (char c : ascii) {
            switch (random() % 3) {
            case 0:
                typed += QChar::fromLatin1(c);
                break;
            case 1:
                typed += Wide(c);
                break;
            default:
                typed += c == '-' ? QChar(0x2212) : Wide(c);  // the minus sign for a hyphen-minus
                break;
            }
        }
        std::optional<double> expected;
        try {
            expected = TextToFloat(QString::fromLatin1(ascii));
        } catch (const ConversionError&) {
        }
        try {
            const double got = TextToFloat(typed);
            ASSERT_TRUE(expected.has_value()) << "accepted " << typed.toStdString();
            ASSERT_EQ(got, *expected) << typed.toStdString();
            ++accepted;
        } catch (const ConversionError& error) {
            ASSERT_FALSE(expected.has_value()) << "rejected " << typed.toStdString();
            ASSERT_EQ(error.Message(), QStringLiteral("'%1' は浮動小数点数ではありません").arg(typed));
        }
    }
    EXPECT_GT(accepted, 1000) << "the run must reach the accepting paths";
}

}  // namespace
