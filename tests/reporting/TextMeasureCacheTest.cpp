#include "ReportFonts_p.h"
#include "ReportGeometry.h"
#include "TextMeasureCache_p.h"

#include <QFontMetricsF>
#include <QVariant>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace reporting;

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

struct Asked {
    const char *family;
    int height;
    Graphics::TFontStyles style;
    const char *text;
};

// The questions are asked in this order, twice, through one cache: each answer must be what
// measuring afresh gives, so neither the remembered last answer nor the table mixes up two
// questions that differ in one part only.
const std::vector<Asked> Questions = {
    {"Arial", -13, {}, "项目"},
    {"Arial", -13, {}, "项目"},
    {"Arial", -13, {}, "com"},
    {"Arial", -27, {}, "com"},
    {"Arial", -27, Graphics::fsBold, "com"},
    {"Courier New", -27, Graphics::fsBold, "com"},
    {"Courier New", -27, Graphics::fsBold, "内容 com"},
    {"Arial", -13, {}, ""},
    {"Arial", -13, {}, "项目"},
};

// Measured for a page, the text is laid out as the page records it, and the answers stay the
// same; also when the same text was measured without the page first.
enum class ForPage { Never, Always, SecondRound };

class TextMeasureCacheAnswers : public ::testing::TestWithParam<ForPage> {};

TEST_P(TextMeasureCacheAnswers, EveryAnswerIsWhatMeasuringAfreshGives)
{
    const PageRecorder recorder(QRect(0, 0, 21000, 29700));
    TextMeasureCache cache;
    quint64 firstFontId = 0;
    for (int round = 0; round < 2; ++round) {
        const bool forPage = GetParam() == ForPage::Always || (GetParam() == ForPage::SecondRound && round == 1);
        for (const Asked &q : Questions) {
            TFont font;
            font.setName(QString::fromLatin1(q.family));
            font.setHeight(q.height);
            ASSERT_TRUE(font.setProperty("Style", QVariant::fromValue(q.style)));
            const QString text = u8(q.text);
            const double em = pointsToPaperUnits(font.pointSizeF());
            const MeasuredText measured = cache.measure(font, text, em, forPage ? &recorder : nullptr);

            const QFont expected = fontForText(font, text, em);
            const QFontMetricsF metrics(expected);
            const std::string what = std::string(q.family) + " " + std::to_string(q.height) + " " + q.text;
            EXPECT_EQ(measured.font, expected) << what;
            EXPECT_DOUBLE_EQ(measured.extent.width(), metrics.horizontalAdvance(text)) << what;
            EXPECT_DOUBLE_EQ(measured.extent.height(), metrics.height()) << what;
            EXPECT_DOUBLE_EQ(measured.ascent, metrics.ascent()) << what;
            if (forPage) {
                EXPECT_TRUE(measured.lineKnown) << what;
                EXPECT_EQ(measured.line.text(), text) << what;
                EXPECT_EQ(measured.line.isReplayable(), !text.isEmpty()) << what;
            }
            if (firstFontId == 0) {
                firstFontId = measured.fontId;
            }
        }
    }
    // The same choice of font keeps its id; another choice gets another one.
    TFont arial;
    arial.setName(QStringLiteral("Arial"));
    arial.setHeight(-13);
    const double em = pointsToPaperUnits(arial.pointSizeF());
    EXPECT_EQ(cache.measure(arial, u8("项目"), em).fontId, firstFontId);
    arial.setHeight(-27);
    EXPECT_NE(cache.measure(arial, u8("项目"), pointsToPaperUnits(arial.pointSizeF())).fontId, firstFontId);
}

INSTANTIATE_TEST_SUITE_P(ForPages, TextMeasureCacheAnswers,
                         ::testing::Values(ForPage::Never, ForPage::Always, ForPage::SecondRound));

TEST(TextMeasureCache, StartsAgainWhenFullAndStillAnswersRight)
{
    TextMeasureCache cache;
    TFont font;
    font.setName(QStringLiteral("Arial"));
    font.setHeight(-13);
    const double em = pointsToPaperUnits(font.pointSizeF());
    const double one = cache.measure(font, QStringLiteral("1"), em).extent.width();
    for (qsizetype i = 0; i <= TextMeasureCache::Capacity; ++i) {
        cache.measure(font, QString::number(i + 100), em);
    }
    EXPECT_DOUBLE_EQ(cache.measure(font, QStringLiteral("1"), em).extent.width(), one);
    EXPECT_GT(cache.measure(font, QStringLiteral("11111"), em).extent.width(), 4 * one);
}

} // namespace
