// The families a window's font is drawn with: a family that is not installed is left out of the
// list Qt gets, and what is drawn stays what the whole list draws. Run once per font configuration
// (REPORTPAD_TEST_FONTS: "system", "mapped" where the user's configuration maps the windows'
// family to a face, "no-latin-fallback" where the Latin face the windows fall back to is missing)
// and per locale, since fontconfig's answers follow both.

#include "Graphics.h"
#include "Languages.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Latin, Han, Cyrillic, Arabic and a Thai letter that none of the named faces has, so the
// rest of the list and fontconfig's own fallbacks both take part.
const QString sample = QStringLiteral(u"ID 项目 Печать ٣٤ ก 0.5");

QStringList wholeList(const QString &name)
{
    QStringList families{name};
    if (name == QStringLiteral("Arial")) {
        families.append(QStringLiteral("Liberation Sans"));
    }
    for (const QString &fallback : QStringList{QStringLiteral("DejaVu Sans")} + i18n::languageFonts()) {
        if (!families.contains(fallback)) {
            families.append(fallback);
        }
    }
    return families;
}

QImage drawn(const QStringList &families)
{
    QFont font;
    font.setFamilies(families);
    font.setPointSizeF(8.25); // the windows' Height -11
    QImage image(320, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(2, 17, sample);
    return image;
}

QString configuration()
{
    return qEnvironmentVariable("REPORTPAD_TEST_FONTS", QStringLiteral("system"));
}

struct Case {
    const char *name;
    // Whether the list keeps the name, under each configuration.
    bool keptOnSystem;
    bool keptWhenMapped;
    bool keptWithoutLatinFallback;
};

class FamilyList : public testing::TestWithParam<Case> {};

TEST_P(FamilyList, DrawsWhatTheWholeListDraws)
{
    const QString name = QString::fromLatin1(GetParam().name);
    const QStringList families = Graphics::fontFamilies(name);
    const QImage expected = drawn(wholeList(name));
    EXPECT_TRUE(drawn(families) == expected)
        << "families " << families.join(QStringLiteral(", ")).toStdString() << " under "
        << configuration().toStdString();
    // The picture has text in it: blank pictures would compare equal whatever was asked.
    QImage blank(expected.size(), expected.format());
    blank.fill(Qt::white);
    EXPECT_FALSE(expected == blank);
}

TEST_P(FamilyList, KeepsTheNameUnlessNobodyHasIt)
{
    const Case &c = GetParam();
    const QString name = QString::fromLatin1(c.name);
    const QString config = configuration();
    const bool kept = config == QStringLiteral("mapped")              ? c.keptWhenMapped
                      : config == QStringLiteral("no-latin-fallback") ? c.keptWithoutLatinFallback
                                                                       : c.keptOnSystem;
    const QStringList families = Graphics::fontFamilies(name);
    EXPECT_EQ(families.first() == name, kept) << families.join(QStringLiteral(", ")).toStdString();
    // Left out or not, the rest of the list is the whole list's.
    EXPECT_EQ(families.mid(families.first() == name ? 1 : 0), wholeList(name).mid(1));
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyList,
                         testing::Values(
                             // Installed nowhere; a user's configuration may map it, which
                             // changes nothing drawn.
                             Case{"MS Sans Serif", false, false, true},
                             // Not installed, its metric-compatible stand-in is.
                             Case{"Arial", false, false, false},
                             // Installed.
                             Case{"Liberation Serif", true, true, true}),
                         [](const testing::TestParamInfo<Case> &info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.remove(QLatin1Char(' '));
                             return name.toStdString();
                         });

} // namespace
