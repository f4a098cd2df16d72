#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace db {

struct AliasEntry;

// Where an alias's PostgreSQL database lives, in libpq's own connection settings, and the schema
// that holds its table. An empty setting is left to libpq (its environment variables, then its
// defaults); `service` names a section of libpq's service file that may give the rest.
//
// There is no password here on purpose: libpq finds it itself, in ~/.pgpass, the file PGPASSFILE
// names, or PGPASSWORD, so no file of ours ever holds one.
struct ServerSettings {
    QString host;
    QString port;
    QString dbname;
    QString user;
    QString sslmode;
    QString service;
    // libpq's: which of several hosts to settle on; read-write when none is given and the host
    // lists more than one.
    QString targetSessionAttrs;
    // Not libpq's: the schema whose table the alias opens; empty means "public". Never the
    // role's search_path, where a schema named after the user would put its own table first.
    QString schema;

    // The keys, in the order files and listings show them.
    static const QList<QString> &keys();
    // What is wrong with `value` for `key` (one of keys()) of alias `alias`, as a sentence
    // without its capital ("the port '70000' of alias 'a' is not a number from 1 to 65535");
    // empty when nothing is.
    static QString problem(const QString &alias, const QString &key, const QString &value);
    // The settings alias `entry` gives.
    static ServerSettings of(const AliasEntry &entry);

    QString value(const QString &key) const;
    void setValue(const QString &key, const QString &value);
    // The settings that are not empty, as key/value pairs in keys() order.
    QList<std::pair<QString, QString>> given() const;
    // The given settings that are libpq's: all but the schema, with target_session_attrs
    // read-write when it is not given and host lists several.
    QList<std::pair<QString, QString>> connectionSettings() const;
    // The schema the table is in: `schema`, or "public" when none is given.
    QString schemaOrDefault() const;
    // "host=db1 port=5432 dbname=layouts user=clerk": the given settings on one line.
    QString describe() const;

    bool operator==(const ServerSettings &) const = default;
};

} // namespace db
