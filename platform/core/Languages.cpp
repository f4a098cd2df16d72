#include "Languages.h"

namespace i18n {

const QList<Language> &languages()
{
    static const QList<Language> table{
#include "LanguageTable.inc"
    };
    return table;
}

QString languageFor(const QLocale &locale)
{
    const QStringList uiLanguages = locale.uiLanguages();
    // The C locale has no language of its own: the sources' English.
    const QLocale messages = uiLanguages.isEmpty() ? locale : QLocale(uiLanguages.first());
    for (const Language &language : languages()) {
        for (const QString &name : language.locales) {
            // QLocale fills in the likely script: "zh_CN" is Simplified Han, "zh_TW" Traditional.
            const QLocale spoken(name);
            if (messages.language() == spoken.language() && messages.script() == spoken.script()
                && messages.territory() == spoken.territory()) {
                return language.code;
            }
        }
    }
    return QString();
}

QStringList languageFonts()
{
    QStringList fonts;
    for (const Language &language : languages()) {
        fonts.append(language.fonts);
    }
    fonts.removeDuplicates();
    return fonts;
}

} // namespace i18n
