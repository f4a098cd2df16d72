#pragma once

#include "DatabaseDriver.h"

namespace db::sqlite {

// Aliases that name a SQLite database file: driver=sqlite (the default) and path=, absolute or
// relative to the configuration file's folder, "~/" being the home folder.
class SqliteDatabase : public DatabaseDriver {
public:
    QString name() const override;
    QStringList keys() const override;
    QString problem(const QString &alias, const QString &key, const QString &value) const override;
    QString kept(const QString &key, const QString &value, const QString &folder) const override;
    QString lack(const AliasEntry &entry) const override;
    QString keyRefusal(const QString &key, const QString &alias) const override;
    QString describe(const AliasEntry &entry) const override;
    QString database(const AliasEntry &entry) const override;
    bool present(const AliasEntry &entry) const override;
    std::unique_ptr<TableDriver> openTable(const AliasEntry &entry, const QString &owner,
                                           Credentials &credentials) const override;
    // A database file is the user's: a defined alias's file is left as it is.
    std::optional<QString> init(const AliasEntry &entry, const TableDefinition &definition) const override;

    // The key that names the file.
    static QString pathKey();
    // The CREATE TABLE statement for `definition`, each name quoted only where SQL needs it.
    static QString createStatement(const TableDefinition &definition);
    // Makes a new database file at `path`, which must not exist, in WAL mode, holding the table
    // and its rows (in one transaction); on any failure removes what it made. Raises
    // SqliteError.
    static void createDatabase(const QString &path, const TableDefinition &definition);
};

} // namespace db::sqlite
