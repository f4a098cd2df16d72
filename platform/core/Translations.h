#pragma once

#include "Languages.h"

#include <QLocale>
#include <QString>

#include <memory>
#include <vector>

class QTranslator;

namespace i18n {

// While it lives, the running QCoreApplication translates with Qt's own catalogue for the
// language (qtbase, from Qt's translations folder) and with every catalogue linked into the
// program (":/i18n/<catalogue>_<language>.qm"); ours are asked first. Needs a
// QCoreApplication; removes what it installed when destroyed. For the system locale, the
// language is the first of the user's message languages as Qt reads them (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG).
class Translations {
public:
    explicit Translations(const QLocale &locale = QLocale());
    ~Translations();
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    // What languageFor() chose; empty for English.
    QString language() const { return m_language; }
    // The resource or file paths of the catalogues installed, Qt's first.
    QStringList catalogues() const { return m_catalogues; }

private:
    QString m_language;
    QStringList m_catalogues;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

} // namespace i18n
