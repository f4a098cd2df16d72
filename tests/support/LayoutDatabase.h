#pragma once

#include "LayoutTable.h"
#include "Session.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace testsupport {

// A layout database of a test's own: in a new temporary folder, the layout table holding
// `rows`, and an alias configuration in which alias "报表" points at it. Everything is removed
// with the object. Raises (EDatabaseError) when the database cannot be made.
class LayoutDatabase {
public:
    explicit LayoutDatabase(const std::vector<LayoutRow> &rows = {});
    ~LayoutDatabase();
    LayoutDatabase(const LayoutDatabase &) = delete;
    LayoutDatabase &operator=(const LayoutDatabase &) = delete;

    // The temporary folder holding both files.
    QString folder() const;
    QString configPath() const;
    QString databasePath() const;

    // A session over this database's configuration; owned by the caller.
    std::unique_ptr<db::Session> session() const;
    // Sets REPORTPAD_DB_CONFIG to configPath() for code that reads the default configuration;
    // the previous value comes back when this object is destroyed.
    void exportConfigToEnvironment();

    // Run SQL on a connection of their own (not any table's), to prepare or check what is in
    // the file. Values are bound in order to the '?' parameters. Raise EDatabaseError on failure.
    void exec(const QString &sql, const QVariantList &binds = {}) const;
    // Each row's columns: NULL → invalid QVariant, integer → qlonglong, text → QString.
    QList<QVariantList> query(const QString &sql, const QVariantList &binds = {}) const;

private:
    QTemporaryDir m_dir;
    std::optional<QByteArray> m_previousConfigVariable;
    bool m_exported = false;
};

} // namespace testsupport
