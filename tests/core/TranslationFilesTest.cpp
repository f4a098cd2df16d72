// The translations kept in translations/ are complete: a text that lupdate found in the sources
// and nobody translated (or a translation left from a text the sources dropped) fails here,
// so that no text ships in English to a Chinese user, or with a translation of an old wording.

#include "Languages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Collects the markers of a text as a set, so their order and number do not count: a translation
// may turn "%1 of %2" round or repeat a marker, but may not lose or add one.
QSet<QString> placeholders(const QString &text)
{
    // Digits are taken greedily, so %12 is one marker and not %1 followed by a 2. The whole match
    // is kept, which makes %L1 differ from %1.
    static const QRegularExpression marker(QStringLiteral("%(L?[0-9]+|n)"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &match : marker.globalMatch(text)) {
        found.insert(match.captured(0));
    }
    return found;
}

// Every problem of one .ts file as a line naming the context and the source text; empty when
// the file is complete. `source` tells English files (plural forms only) from the others.
QStringList problemsIn(QIODevice &file, bool sourceLanguage)
{
    QStringList problems;
    QXmlStreamReader xml(&file);
    // Both outlive a turn of the loop: a context's name comes before its messages and a source
    // before its translation, so the last ones read belong to the translation at hand.
    QString context;
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            const QString type = xml.attributes().value(QStringLiteral("type")).toString();
            const bool numerus = xml.attributes().value(QStringLiteral("numerus")) == u"yes";
            // One arg() call with both values, because a source may hold markers itself. With
            // chained calls, the %1 of "Field '%1' must have a value" could be taken for the next
            // place to fill.
            const QString where = QStringLiteral("%1: \"%2\"").arg(context, source);
            // A type fails the message even when its text is filled in. Skipping the rest keeps it
            // to one problem: an unfinished, empty translation is not reported as empty too.
            if (!type.isEmpty()) {
                problems.append(QStringLiteral("%1 is %2").arg(where, type));
                xml.skipCurrentElement();
                continue;
            }
            QStringList forms;
            // A plural translation holds its forms as child elements, and readElementText() raises
            // an error when it meets a child. The forms are therefore read one by one, and each is
            // checked on its own below.
            if (numerus) {
                while (xml.readNextStartElement()) {
                    forms.append(xml.readElementText());
                }
            } else {
                forms.append(xml.readElementText());
            }
            for (const QString &form : forms) {
                // An empty form passes in the English files, but a filled one must match the
                // source's placeholders there too. In other languages an empty form is reported
                // here and not a second time for the placeholders it lacks.
                if (form.isEmpty() && !sourceLanguage) {
                    // A single arg() puts the source in last, so markers inside it stay as they
                    // are.
                    problems.append(QStringLiteral("%1 has an empty translation").arg(where));
                } else if (!form.isEmpty() && placeholders(form) != placeholders(source)) {
                    // Example: source "Page %1 of %2" gives {%1, %2}, while a translation using %1
                    // twice gives {%1}, so the two differ.
                    problems.append(QStringLiteral("%1 has other placeholders in \"%2\"").arg(where, form));
                }
            }
        }
    }
    // atEnd() is also true after a parse error, so the loop ends early on a broken file. Without
    // this check the part not read would pass as complete.
    if (xml.hasError()) {
        problems.append(QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
    }
    return problems;
}

QString translationsFolder()
{
    // The macro must expand to a string literal, as QStringLiteral takes nothing else.
    return QStringLiteral(REPORTPAD_TRANSLATIONS_DIR);
}

// Compares the folder with the language table in both directions, then checks the content of each
// file found.
TEST(TranslationFiles, EveryCatalogueHasAFilePerLanguageAndNothingIsLeftUntranslated)
{
    const QDir folder(translationsFolder());
    const QStringList files = folder.entryList({QStringLiteral("*.ts")}, QDir::Files, QDir::Name);
    // English is added by hand so that its files are required and accepted alongside those of the
    // table.
    QStringList codes{QStringLiteral("en")};
    for (const i18n::Language &language : i18n::languages()) {
        codes.append(language.code);
    }
    for (const QString &catalogue : {QStringLiteral("platform"), QStringLiteral("reportpad")}) {
        for (const QString &code : codes) {
            const QString name = catalogue + u'_' + code + QStringLiteral(".ts");
            // A missing or empty folder gives an empty list, which fails here for every expected
            // name instead of passing with nothing to check.
            EXPECT_TRUE(files.contains(name)) << name.toStdString();
        }
    }
    // A file no language of the table names would be compiled into nothing and never shown.
    for (const QString &name : files) {
        // Everything after the first underscore, less ".ts", is the code: platform_zh_CN.ts gives
        // zh_CN, whose own underscore stays.
        EXPECT_TRUE(codes.contains(name.section(u'_', 1).chopped(3))) << name.toStdString() << " is no language's";
    }
    for (const QString &name : files) {
        QFile file(folder.filePath(name));
        // A file that cannot be opened ends the test; problems found in a file only mark it
        // failed, so one run lists those of all files read.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QStringList problems = problemsIn(file, name.endsWith(QStringLiteral("_en.ts")));
        EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << " (run the update_translations target "
                                        << "and translate what it found):\n"
                                        << problems.join(u'\n').toStdString();
    }
}

// The check itself, on small files that show each fault it must catch.
struct Sample {
    const char *label;
    const char *messages; // the <message> elements of one context
    // Matched as a substring, so a sample need not repeat the context and source, or the XML
    // parser's own wording.
    const char *problem;  // part of the one problem expected; empty: none
};

class TranslationCheck : public testing::TestWithParam<Sample> {};

TEST_P(TranslationCheck, FindsTheFaultOfEachSample)
{
    // The samples become messages of the context TDataSet, the name that the problems start with.
    // problemsIn() does not read the language attribute; its second argument decides whether empty
    // translations are faults.
    QByteArray text = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                                        "<TS version=\"2.1\" language=\"zh_CN\"><context><name>TDataSet</name>");
    text += GetParam().messages;
    text += "</context></TS>\n";
    // The buffer reads the array in place, so the text is finished before this and outlives the
    // check.
    QBuffer buffer(&text);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const QStringList problems = problemsIn(buffer, false);
    const QString expected = QString::fromUtf8(GetParam().problem);
    if (expected.isEmpty()) {
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    } else {
        // Exactly one problem is asked for, so a fault reported twice fails as well. The test
        // stops here otherwise, as first() needs a list that is not empty.
        ASSERT_EQ(problems.size(), 1) << problems.join(u'\n').toStdString();
        EXPECT_TRUE(problems.first().contains(expected)) << problems.first().toStdString();
    }
}

// The labels become test names, so each must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Samples, TranslationCheck,
    testing::Values(
        Sample{"Translated",
               "<message><source>Field '%1' must have a value</source>"
               "<translation>字段“%1”必须有值</translation></message>",
               ""},
        Sample{"Unfinished",
               "<message><source>Delete record?</source><translation type=\"unfinished\"></translation></message>",
               "TDataSet: \"Delete record?\" is unfinished"},
        Sample{"UnfinishedThoughFilledIn",
               "<message><source>Delete record?</source><translation type=\"unfinished\">删除记录？</translation></message>",
               "is unfinished"},
        Sample{"Obsolete",
               "<message><source>Old</source><translation type=\"obsolete\">旧</translation></message>",
               "is obsolete"},
        Sample{"Vanished",
               "<message><source>Old</source><translation type=\"vanished\">旧</translation></message>",
               "is vanished"},
        Sample{"Empty",
               "<message><source>Close</source><translation></translation></message>",
               "has an empty translation"},
        Sample{"PlaceholderDropped",
               "<message><source>Field '%1' must have a value</source><translation>字段必须有值</translation></message>",
               "has other placeholders"},
        Sample{"PlaceholderRenumbered",
               "<message><source>Page %1 of %2</source><translation>第 %1 页，共 %1 页</translation></message>",
               "has other placeholders"},
        Sample{"PluralFormUnfinished",
               "<message numerus=\"yes\"><source>%n rows</source><translation type=\"unfinished\">"
               "<numerusform></numerusform></translation></message>",
               "is unfinished"},
        Sample{"BrokenXml", "<message><source>Close</source><translation>关闭</message>", "line "}),
    [](const testing::TestParamInfo<Sample> &info) { return std::string(info.param.label); });

} // namespace
