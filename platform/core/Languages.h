#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace i18n {

// A language the program speaks besides the English its sources are written in. Each is one
// entry of translations/languages.json, compiled in; see cmake/ReportpadLanguages.cmake for
// what each member means there.
struct Language {
    QString code;              // the catalogues' suffix, as in reportpad_<code>.ts
    QStringList locales;       // "zh_CN": a user whose locale has that language, script and territory
    QStringList fonts;         // the faces for its script, best first
    QStringList sentenceEnds;  // no full stop is added after these
    QStringList trueWords;     // a boolean field's words in the language
    QStringList falseWords;
};

// Every language, in the order of the file.
const QList<Language> &languages();

// The language the program speaks for a locale's messages: the code of the first of languages()
// that lists the locale (with "zh_CN" and "zh_SG", Simplified Chinese), an empty string for
// every other locale, which gets the English the sources are written in.
QString languageFor(const QLocale &locale);

// Every language's fonts, in the order of languages(): the faces a text falls back to when its
// own face lacks a character, the same for the windows and the reports.
QStringList languageFonts();

} // namespace i18n
