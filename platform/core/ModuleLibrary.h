#pragma once

#include <QFunctionPointer>
#include <QString>

// A part of the program kept in a shared library of its own and loaded the first time it is
// needed, so that what it links (a database client and its twenty libraries, a PDF library)
// costs nothing to a run that never needs it. Modules live in the program's library folder,
// found from the running executable's folder by a path fixed when the program is configured; the
// build tree, an installed prefix and the package lay them out alike.
class ModuleLibrary {
public:
    // The folder the modules are looked for in.
    static QString folder();
    // The file of the module called `name` ("reportpad-pg"), in folder().
    static QString path(const QString &name);

    // The module called `name`, loaded (once per process; it stays loaded) and asked for its
    // entry point `symbol`.
    explicit ModuleLibrary(const QString &name, const char *symbol);

    // The entry point, or nullptr when the module is missing or cannot be loaded.
    QFunctionPointer entry() const { return m_entry; }
    // The module's file, for messages.
    const QString &file() const { return m_file; }
    // Why entry() is null, as the end of a sentence ("the file is missing"); empty otherwise.
    const QString &problem() const { return m_problem; }

private:
    QString m_file;
    QString m_problem;
    QFunctionPointer m_entry = nullptr;
};
