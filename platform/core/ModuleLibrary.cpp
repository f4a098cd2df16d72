#include "ModuleLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#ifndef REPORTPAD_MODULE_DIR
#error "REPORTPAD_MODULE_DIR, the modules' folder relative to the executable's, is set by CMake"
#endif

QString ModuleLibrary::folder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QStringLiteral(REPORTPAD_MODULE_DIR));
}

QString ModuleLibrary::path(const QString &name)
{
    return folder() + QLatin1Char('/') + name + QStringLiteral(".so");
}

ModuleLibrary::ModuleLibrary(const QString &name, const char *symbol)
    : m_file(path(name))
{
    // The exact file, never a search along the loader's paths: a module of another build or
    // version must not stand in for ours.
    if (!QFileInfo(m_file).isFile()) {
        m_problem = QCoreApplication::translate("ModuleLibrary", "the file is missing");
        return;
    }
    QLibrary library(m_file);
    // Its objects (a driver, kept in a static) live until the process ends.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        m_problem = QCoreApplication::translate("ModuleLibrary", "it cannot be loaded (%1)").arg(library.errorString());
        return;
    }
    m_entry = library.resolve(symbol);
    if (!m_entry) {
        m_problem = QCoreApplication::translate("ModuleLibrary", "it has no entry point %1")
                        .arg(QString::fromLatin1(symbol));
    }
}
