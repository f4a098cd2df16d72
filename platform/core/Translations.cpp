/*
 * Installs Qt's and the program's translation catalogues for one language for as long as the
 * object lives. The constructor gathers candidate files in order and installs those that load; the
 * destructor takes them out again.
 */
#include "Translations.h"

#include "Languages.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace i18n {

Translations::Translations(const QLocale &locale) : m_language(languageFor(locale))
{
    // English needs no catalogue, so nothing is installed and the destructor has nothing to
    // remove.
    if (m_language.isEmpty()) {
        return;
    }
    QStringList files;
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    files.append(qtFolder + QStringLiteral("/qtbase_") + m_language + QStringLiteral(".qm"));
    const QDir linked(QStringLiteral(":/i18n"));
    for (const QString &name : linked.entryList({QStringLiteral("*_") + m_language + QStringLiteral(".qm")},
                                                QDir::Files, QDir::Name)) {
        files.append(linked.filePath(name));
    }
    // Installed last, asked first: our words win over Qt's where both have a text.
    for (const QString &file : files) {
        auto translator = std::make_unique<QTranslator>();
        // A file that does not load is skipped and its translator freed here, so both lists stay
        // in step.
        if (translator->load(file) && QCoreApplication::installTranslator(translator.get())) {
            m_catalogues.append(file);
            m_translators.push_back(std::move(translator));
        }
    }
}

Translations::~Translations()
{
    for (auto it = m_translators.rbegin(); it != m_translators.rend(); ++it) {
        QCoreApplication::removeTranslator(it->get());
    }
}

} // namespace i18n
