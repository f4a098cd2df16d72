/*
 * Keeps an alias's connection settings as one string per key, where an empty string means the key
 * was not given. of() fills the fields through setValue(), and given() reads them back through
 * value() in the order of keys(). Both the list for libpq and the text for people are built from
 * given(). problem() checks one value on its own; of() does not call it, so a bad value has to be
 * caught before the settings are used.
 */
#include "ServerSettings.h"

#include "AliasEntry.h"

#include <QCoreApplication>
#include <QStringList>

namespace db {

// A new key needs an entry here and a branch in both value() and setValue(). Without any one of
// these, given() leaves it out, and it reaches neither the connection nor the description. The
// order here is also the order of the output.
const QList<QString> &ServerSettings::keys()
{
    static const QList<QString> names = {QStringLiteral("host"),    QStringLiteral("port"),
                                         QStringLiteral("dbname"),  QStringLiteral("user"),
                                         QStringLiteral("sslmode"), QStringLiteral("service"),
                                         QStringLiteral("target_session_attrs"), QStringLiteral("schema")};
    return names;
}

// Returns an empty string when the value is accepted. host, dbname, user, service and schema are
// only checked for being non-empty.
QString ServerSettings::problem(const QString &alias, const QString &key, const QString &value)
{
    // An empty value could not be told from a key left out once it is stored.
    if (value.isEmpty()) {
        return QCoreApplication::translate("ServerSettings", "the %1 of alias '%2' is empty").arg(key, alias);
    }
    // "5432, 5433" passes, since each part is trimmed; "5432," is refused, because the empty part
    // after the comma is not a number.
    if (key == QStringLiteral("port")) {
        // A port for each host of a list, or one for them all.
        for (const QString &port : value.split(QLatin1Char(','))) {
            bool ok = false;
            const int number = port.trimmed().toInt(&ok);
            if (!ok || number < 1 || number > 65535) {
                return QCoreApplication::translate("ServerSettings",
                                                   "the port '%1' of alias '%2' is not a number from 1 to 65535")
                    .arg(port.trimmed(), alias);
            }
        }
    }
    if (key == QStringLiteral("target_session_attrs")) {
        static const QStringList kinds = {QStringLiteral("read-write"), QStringLiteral("any"),
                                          QStringLiteral("read-only"),  QStringLiteral("primary"),
                                          QStringLiteral("standby"),    QStringLiteral("prefer-standby")};
        // The comparison is exact, so "Read-Write" is refused.
        if (!kinds.contains(value)) {
            return QCoreApplication::translate("ServerSettings",
                                               "the target_session_attrs '%1' of alias '%2' is not one of %3")
                .arg(value, alias, kinds.join(QStringLiteral(", ")));
        }
    }
    if (key == QStringLiteral("sslmode")) {
        static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"),
                                          QStringLiteral("prefer"),  QStringLiteral("require"),
                                          QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
        if (!modes.contains(value)) {
            return QCoreApplication::translate("ServerSettings", "the sslmode '%1' of alias '%2' is not one of %3")
                .arg(value, alias, modes.join(QStringLiteral(", ")));
        }
    }
    return QString();
}

ServerSettings ServerSettings::of(const AliasEntry &entry)
{
    ServerSettings settings;
    // Should a key come twice, the last value stays.
    for (const auto &[key, value] : entry.settings) {
        settings.setValue(key, value);
    }
    return settings;
}

QString ServerSettings::value(const QString &key) const
{
    if (key == QStringLiteral("host")) {
        return host;
    }
    if (key == QStringLiteral("port")) {
        return port;
    }
    if (key == QStringLiteral("dbname")) {
        return dbname;
    }
    if (key == QStringLiteral("user")) {
        return user;
    }
    if (key == QStringLiteral("sslmode")) {
        return sslmode;
    }
    if (key == QStringLiteral("service")) {
        return service;
    }
    if (key == QStringLiteral("target_session_attrs")) {
        return targetSessionAttrs;
    }
    if (key == QStringLiteral("schema")) {
        return schema;
    }
    // An unknown key looks the same as one not given.
    return QString();
}

void ServerSettings::setValue(const QString &key, const QString &value)
{
    // Stays null for an unknown key, which is then dropped without an error.
    QString *field = nullptr;
    if (key == QStringLiteral("host")) {
        field = &host;
    } else if (key == QStringLiteral("port")) {
        field = &port;
    } else if (key == QStringLiteral("dbname")) {
        field = &dbname;
    } else if (key == QStringLiteral("user")) {
        field = &user;
    } else if (key == QStringLiteral("sslmode")) {
        field = &sslmode;
    } else if (key == QStringLiteral("service")) {
        field = &service;
    } else if (key == QStringLiteral("target_session_attrs")) {
        field = &targetSessionAttrs;
    } else if (key == QStringLiteral("schema")) {
        field = &schema;
    }
    if (field) {
        *field = value;
    }
}

QList<std::pair<QString, QString>> ServerSettings::given() const
{
    QList<std::pair<QString, QString>> pairs;
    for (const QString &key : keys()) {
        const QString v = value(key);
        if (!v.isEmpty()) {
            pairs.append({key, v});
        }
    }
    return pairs;
}

QList<std::pair<QString, QString>> ServerSettings::connectionSettings() const
{
    QList<std::pair<QString, QString>> pairs = given();
    // schema is this program's own key: libpq has no such connection option and would refuse the
    // whole list. It takes effect through schemaOrDefault() instead.
    pairs.removeIf([](const auto &pair) { return pair.first == QStringLiteral("schema"); });
    // With a standby among the hosts, the program must land on the one that takes writes, as
    // libpq finds it; a single host is taken as it is, and refused for writes when it is
    // read-only.
    if (targetSessionAttrs.isEmpty() && host.contains(QLatin1Char(','))) {
        // host=db1,db2 gains target_session_attrs=read-write; host=db1 alone gains nothing, and a
        // value set in the alias, even "any", is left as it is. Only the alias's own host is
        // looked at, not hosts that a service entry may bring. The addition is made to this list
        // alone, so describe() does not show it.
        pairs.append({QStringLiteral("target_session_attrs"), QStringLiteral("read-write")});
    }
    return pairs;
}

QString ServerSettings::schemaOrDefault() const
{
    // "public" is the schema a new PostgreSQL database starts with.
    return schema.isEmpty() ? QStringLiteral("public") : schema;
}

// Shows what the alias itself gives, schema included: host=db1 and schema=sales become "host=db1
// schema=sales". Values are not quoted, so the text is for messages and not for use as a
// connection string. It is empty when nothing was given, which PgModuleDriver::describe() relies
// on.
QString ServerSettings::describe() const
{
    QStringList parts;
    for (const auto &[key, v] : given()) {
        parts.append(key + QLatin1Char('=') + v);
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace db
