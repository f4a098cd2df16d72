// Each language of translations/languages.json holds together: the locales it names get it, its
// catalogues' full stop is one of its sentence ends, and its boolean words come in pairs.

#include "Exception.h"
#include "Languages.h"
#include "Translations.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// The locale the program reads the user's language from, for one scope.
class DefaultLocale {
public:
    explicit DefaultLocale(const QString &name) { QLocale::setDefault(QLocale(name)); }
    ~DefaultLocale() { QLocale::setDefault(QLocale::system()); }
    DefaultLocale(const DefaultLocale &) = delete;
    DefaultLocale &operator=(const DefaultLocale &) = delete;
};

class EachLanguage : public testing::TestWithParam<i18n::Language> {};

TEST_P(EachLanguage, TheLocalesItNamesGetIt)
{
    const i18n::Language &language = GetParam();
    ASSERT_FALSE(language.locales.isEmpty());
    for (const QString &locale : language.locales) {
        EXPECT_EQ(i18n::languageFor(QLocale(locale)), language.code) << locale.toStdString();
    }
}

// The marks are the language's only where its catalogues give one of them as the full stop; a
// new language whose "." is translated otherwise would get a stop after every "！".
TEST_P(EachLanguage, ItsCataloguesEndASentenceWithOneOfItsMarksAndAddNoneAfterThem)
{
    const i18n::Language &language = GetParam();
    const DefaultLocale locale(language.locales.value(0));
    const i18n::Translations translations;
    ASSERT_EQ(translations.language(), language.code);
    const QString ended = withFullStopUnlessPresent(QStringLiteral("x"));
    EXPECT_TRUE(language.sentenceEnds.contains(ended.mid(1))) << ended.toStdString();
    for (const QString &end : language.sentenceEnds) {
        const QString sentence = QStringLiteral("x") + end;
        EXPECT_EQ(withFullStopUnlessPresent(sentence), sentence);
        EXPECT_EQ(withFullStopIfAfterDot(sentence), sentence);
    }
}

TEST_P(EachLanguage, ItHasFontsAndItsBooleanWordsComeInPairs)
{
    const i18n::Language &language = GetParam();
    EXPECT_FALSE(language.fonts.isEmpty());
    EXPECT_EQ(language.trueWords.size(), language.falseWords.size());
    for (const QString &word : language.trueWords) {
        EXPECT_FALSE(language.falseWords.contains(word, Qt::CaseInsensitive)) << word.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EachLanguage, testing::ValuesIn(i18n::languages()),
                         [](const testing::TestParamInfo<i18n::Language> &info) { return info.param.code.toStdString(); });

// Without a catalogue the sentence is English, even in the language's locale: its marks end
// nothing. A language that shares English's full stop cannot be told from English by the stop,
// so its marks end sentences in its locale either way.
TEST(EnglishSentences, EndWithAFullStopAfterAnyOtherLanguagesMark)
{
    const QString stop = QStringLiteral(".");
    for (const i18n::Language &language : i18n::languages()) {
        const DefaultLocale locale(language.locales.value(0));
        const bool sharesTheStop = language.sentenceEnds.contains(stop);
        for (const QString &end : language.sentenceEnds) {
            const QString sentence = QStringLiteral("x") + end;
            EXPECT_EQ(withFullStopUnlessPresent(sentence), sharesTheStop ? sentence : sentence + stop)
                << language.code.toStdString() << ' ' << end.toStdString();
        }
    }
    EXPECT_EQ(withFullStopUnlessPresent(QStringLiteral("x.")), QStringLiteral("x."));
}

} // namespace
