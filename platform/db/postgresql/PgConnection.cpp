#include "PgConnection.h"

#include "Credentials.h"
#include "PgError.h"

#include <QByteArrayList>
#include <QCoreApplication>

#include <libpq-fe.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace db {

namespace {

// libpq's messages end in a line break and may run over several lines; a sentence wants one.
QString oneLine(const char *message)
{
    return QString::fromUtf8(message).simplified();
}

// Values as libpq takes them: text (or bytes) that outlive the call, and their formats.
struct BoundValues {
    QByteArrayList storage;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    int nulAt = 0;  // the first value ($n) holding a NUL character; 0: none

    explicit BoundValues(const QVariantList &list)
    {
        storage.reserve(list.size());
        for (const QVariant &value : list) {
            if (!value.isValid() || value.isNull()) {
                storage.append(QByteArray());
                values.push_back(nullptr);
                lengths.push_back(0);
                formats.push_back(0);
                continue;
            }
            int format = 0;
            switch (value.typeId()) {
            case QMetaType::Bool:
                storage.append(value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                storage.append(QByteArray::number(value.toDouble(), 'g', 17));
                break;
            case QMetaType::QByteArray:
                storage.append(value.toByteArray());
                format = 1;
                break;
            default: {
                const QString text = value.toString();
                // libpq sends a text value up to its first NUL: the rest would be lost without
                // a word, and the server keeps no NUL in text anyway.
                if (nulAt == 0 && text.contains(QChar(0))) {
                    nulAt = int(values.size()) + 1;
                }
                storage.append(text.toUtf8());
                break;
            }
            }
            values.push_back(storage.constLast().constData());
            lengths.push_back(int(storage.constLast().size()));
            formats.push_back(format);
        }
    }

    int count() const { return int(values.size()); }

    // Refuses, naming the statement, values the server would not get whole.
    void checkWhole(const QString &what, const QString &alias) const
    {
        if (nulAt > 0) {
            throw PgError(QCoreApplication::translate("PgConnection",
                                                      "%1 on alias '%2': value $%3 holds a NUL character, which the "
                                                      "PostgreSQL server cannot keep in text")
                              .arg(what, alias)
                              .arg(nulAt),
                          PgError::Kind::Statement);
        }
    }
};

// The value given for `key`, or libpq's default for it.
QString settingOf(const QByteArrayList &keys, const QByteArrayList &values, const char *key)
{
    const qsizetype at = keys.indexOf(QByteArray(key));
    return at >= 0 ? QString::fromUtf8(values.at(at)) : QStringLiteral("(default)");
}

} // namespace

namespace {

// One blocking attempt at connecting. Null only when libpq is out of memory.
pg_conn *attempt(const QByteArrayList &keys, const QByteArrayList &values, const QString &password)
{
    return PgConnection::connectWith(PQconnectdbParams, keys, values, password);
}

bool connected(pg_conn *connection)
{
    return connection && PQstatus(connection) == CONNECTION_OK;
}

// The server refused the password given: asking again may help. Anything else (a missing
// database, an unreachable host) is not the password's fault.
bool passwordRefused(pg_conn *connection)
{
    return connection && PQstatus(connection) != CONNECTION_OK && PQconnectionUsedPassword(connection) == 1
        && !QString::fromUtf8(PQerrorMessage(connection)).contains(QStringLiteral("\" does not exist"));
}

// Connects with what the server takes of the keyring's password, this session's, and the
// user's (asked up to Credentials::maxAsks times). Returns the last attempt, connected or not.
pg_conn *connectWithPassword(pg_conn *first, const QString &alias, const ServerSettings &settings,
                             Credentials &credentials, const QByteArrayList &keys, const QByteArrayList &values)
{
    const Keyring::Key key{alias, settings.host, settings.port, settings.user};
    PasswordRequest request{alias,
                            QString::fromUtf8(PQhost(first)),
                            QString::fromUtf8(PQport(first)),
                            QString::fromUtf8(PQuser(first)),
                            false,
                            {},
                            Credentials::passFileProblem()};
    pg_conn *last = first;
    auto next = [&](const QString &password) {
        PQfinish(last);
        last = attempt(keys, values, password);
        return last;
    };
    if (const std::optional<QString> known = credentials.known(key)) {
        if (connected(next(*known))) {
            return last;
        }
        if (!passwordRefused(last)) {
            return last;
        }
        request.refused = true;
    }
    request.keyringProblem = credentials.keyringProblem();
    for (int asked = 0; asked < Credentials::maxAsks; ++asked) {
        const std::optional<PasswordAnswer> answer = credentials.ask(request);
        if (!answer) {
            break;
        }
        if (connected(next(answer->password))) {
            credentials.accepted(key, answer->password, answer->remember && request.keyringProblem.isEmpty());
            return last;
        }
        if (!passwordRefused(last)) {
            break;
        }
        request.refused = true;
    }
    return last;
}

} // namespace

pg_conn *PgConnection::connectWith(ConnectCall call, const QByteArrayList &keys, const QByteArrayList &values,
                                   const QString &password)
{
    std::vector<const char *> keyPointers;
    std::vector<const char *> valuePointers;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        keyPointers.push_back(keys.at(i).constData());
        valuePointers.push_back(values.at(i).constData());
    }
    QByteArray secret = password.toUtf8();
    if (!password.isNull()) {
        keyPointers.push_back("password");
        valuePointers.push_back(secret.constData());
    }
    keyPointers.push_back(nullptr);
    valuePointers.push_back(nullptr);
    // expand_dbname 0: a dbname is a database's name, never a connection string that could
    // smuggle in other settings (a password among them).
    pg_conn *connection = call(keyPointers.data(), valuePointers.data(), 0);
    secret.fill('\0');
    return connection;
}

std::pair<QByteArrayList, QByteArrayList> PgConnection::parameters(const ServerSettings &settings)
{
    QByteArrayList keys;
    QByteArrayList values;
    for (const auto &[key, value] : settings.connectionSettings()) {
        keys.append(key.toUtf8());
        values.append(value.toUtf8());
    }
    // libpq would otherwise wait as long as the system does for a host that does not answer.
    keys.append("connect_timeout");
    values.append(QByteArray::number(connectTimeoutSeconds));
    keys.append("client_encoding");
    values.append("UTF8");
    keys.append("application_name");
    values.append("reportpad");
    return {keys, values};
}

PgConnection::PgConnection(const QString &alias, const ServerSettings &settings, Credentials *credentials)
    : m_alias(alias)
{
    const auto [keys, values] = parameters(settings);
    pg_conn *connection = attempt(keys, values, QString());
    if (!connection) {
        throw PgError(QCoreApplication::translate(
                          "PgConnection", "Cannot connect to the PostgreSQL server of alias '%1': out of memory")
                          .arg(alias),
                      PgError::Kind::Unreachable);
    }
    // A password libpq found in its file and the server refused is asked for as a missing one.
    if (!connected(connection) && credentials
        && (PQconnectionNeedsPassword(connection) == 1 || passwordRefused(connection))) {
        connection = connectWithPassword(connection, alias, settings, *credentials, keys, values);
    }
    if (!connected(connection)) {
        raiseRefusal(connection, keys, values);
    }
    m_handle = connection;
    settle();
}

PgConnection::PgConnection(const QString &alias, pg_conn *connected) : m_handle(connected), m_alias(alias)
{
    settle();
}

void PgConnection::settle()
{
    // The server's notices ("table does not exist, skipping") are for people at a console.
    PQsetNoticeProcessor(m_handle, [](void *, const char *) {}, nullptr);
    try {
        setLockTimeout(defaultLockTimeoutMs);
    } catch (...) {
        PQfinish(m_handle);  // no destructor runs for a constructor that throws
        m_handle = nullptr;
        throw;
    }
}

void PgConnection::raiseRefusal(pg_conn *failed, const QByteArrayList &keys, const QByteArrayList &values)
{
    const QString detail = oneLine(PQerrorMessage(failed));
    const QString where = QCoreApplication::translate("PgConnection", "host %1, port %2")
                              .arg(QString::fromUtf8(PQhost(failed)), QString::fromUtf8(PQport(failed)));
    const QString who = QString::fromUtf8(PQuser(failed));
    const QString dbname = QString::fromUtf8(PQdb(failed));
    const bool neededPassword = PQconnectionNeedsPassword(failed) == 1;
    const bool usedPassword = PQconnectionUsedPassword(failed) == 1;
    PQfinish(failed);
    // The failed attempt alone does not say whether anything answered: ask the server, with
    // the same settings, whether it is there at all.
    std::vector<const char *> keyPointers;
    std::vector<const char *> valuePointers;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        keyPointers.push_back(keys.at(i).constData());
        valuePointers.push_back(values.at(i).constData());
    }
    keyPointers.push_back(nullptr);
    valuePointers.push_back(nullptr);
    const PGPing ping = PQpingParams(keyPointers.data(), valuePointers.data(), 0);
    if (ping == PQPING_NO_ATTEMPT) {
        throw PgError(
            QCoreApplication::translate("PgConnection", "The connection settings of alias '%1' cannot be used: %2")
                .arg(m_alias, detail),
            PgError::Kind::BadSettings);
    }
    // Asked for a server that takes writes, libpq passes over one that is read-only (a
    // standby not yet promoted, a primary that came back as a standby) and reports the last
    // host it tried: whether a read-only one is all that answered tells "none takes writes
    // now" from a server that is away or a refusal.
    const qsizetype attrs = keys.indexOf(QByteArrayLiteral("target_session_attrs"));
    if (attrs >= 0 && (values.at(attrs) == "read-write" || values.at(attrs) == "primary")) {
        std::vector<const char *> anyValues = valuePointers;
        anyValues[size_t(attrs)] = "any";
        if (PQpingParams(keyPointers.data(), anyValues.data(), 0) == PQPING_OK) {
            PGconn *probe = PQconnectdbParams(keyPointers.data(), anyValues.data(), 0);
            // One that came up taking writes meanwhile is for the next attempt to find.
            const auto says = [probe](const char *parameter) {
                const char *value = PQparameterStatus(probe, parameter);
                return value && qstrcmp(value, "on") == 0;
            };
            const bool reached = probe && PQstatus(probe) == CONNECTION_OK
                && (says("in_hot_standby") || says("default_transaction_read_only"));
            PQfinish(probe);
            if (reached) {
                throw PgError(QCoreApplication::translate("PgConnection",
                                                          "No PostgreSQL server of alias '%1' (host %2, port %3) "
                                                          "takes changes now: each one that answered is read-only "
                                                          "(a standby, or a server that came back as one)")
                                  .arg(m_alias, settingOf(keys, values, "host"), settingOf(keys, values, "port")),
                              PgError::Kind::ReadOnly);
            }
        }
    }
    if (ping == PQPING_NO_RESPONSE) {
        throw PgError(QCoreApplication::translate("PgConnection",
                                                  "Cannot reach the PostgreSQL server of alias '%1' at %2: %3")
                          .arg(m_alias, where, detail),
                      PgError::Kind::Unreachable);
    }
    // The server checks the database only once the user is in, with or without a
    // password: its own words tell a missing database from a refused user.
    if (detail.contains(QStringLiteral("database \"")) && detail.contains(QStringLiteral("\" does not exist"))) {
        throw PgError(QCoreApplication::translate("PgConnection",
                                                  "The PostgreSQL server of alias '%1' at %2 has no database "
                                                  "'%3'; the alias's dbname (or the user's name, when it gives "
                                                  "none) must name a database there")
                          .arg(m_alias, where, dbname),
                      PgError::Kind::Refused);
    }
    if (neededPassword) {
        QString message =
            QCoreApplication::translate("PgConnection",
                                        "The PostgreSQL server of alias '%1' at %2 asks for a password for user "
                                        "'%3', and none was found; put it in ~/.pgpass (or the file PGPASSFILE "
                                        "names) or in the keyring with \"reportpad-db password %1\"")
                .arg(m_alias, where, who);
        const QString passFile = Credentials::passFileProblem();
        if (!passFile.isEmpty()) {
            message += QCoreApplication::translate("PgConnection", "; %1").arg(passFile);
        }
        throw PgError(message, PgError::Kind::Refused);
    }
    if (usedPassword) {
        // The server does not tell a wrong password from a role that does not exist.
        throw PgError(
            QCoreApplication::translate("PgConnection",
                                        "The PostgreSQL server of alias '%1' at %2 refused user '%3': the password "
                                        "is wrong or there is no such user")
                .arg(m_alias, where, who),
            PgError::Kind::Refused);
    }
    throw PgError(QCoreApplication::translate("PgConnection",
                                              "The PostgreSQL server of alias '%1' at %2 refused user '%3': %4")
                      .arg(m_alias, where, who, detail),
                  PgError::Kind::Refused);
}

PgConnection::~PgConnection()
{
    PQfinish(m_handle);
}

QString PgConnection::host() const
{
    return QString::fromUtf8(PQhost(m_handle));
}

QString PgConnection::port() const
{
    return QString::fromUtf8(PQport(m_handle));
}

QString PgConnection::user() const
{
    return QString::fromUtf8(PQuser(m_handle));
}

PgResult PgConnection::exec(const QString &sql, const QVariantList &values)
{
    const BoundValues bound(values);
    bound.checkWhole(QCoreApplication::translate("PgConnection", "Cannot run \"%1\"").arg(sql), m_alias);
    const QByteArray text = sql.toUtf8();
    return checked(PgResult(PQexecParams(m_handle, text.constData(), bound.count(), nullptr, bound.values.data(),
                                         bound.lengths.data(), bound.formats.data(), 0)),
                   QCoreApplication::translate("PgConnection", "Cannot run \"%1\"").arg(sql));
}

void PgConnection::prepare(const QString &name, const QString &sql)
{
    checked(PgResult(PQprepare(m_handle, name.toUtf8().constData(), sql.toUtf8().constData(), 0, nullptr)),
            QCoreApplication::translate("PgConnection", "Cannot prepare \"%1\"").arg(sql));
}

PgResult PgConnection::execPrepared(const QString &name, const QVariantList &values)
{
    const BoundValues bound(values);
    bound.checkWhole(QCoreApplication::translate("PgConnection", "Cannot run the prepared statement %1").arg(name),
                     m_alias);
    return checked(PgResult(PQexecPrepared(m_handle, name.toUtf8().constData(), bound.count(), bound.values.data(),
                                           bound.lengths.data(), bound.formats.data(), 0)),
                   QCoreApplication::translate("PgConnection", "Cannot run the prepared statement %1").arg(name));
}

std::vector<PgResult> PgConnection::pipeline(const std::vector<Step> &steps)
{
    const auto whatOf = [](const Step &step) {
        return step.name.isEmpty()
            ? QCoreApplication::translate("PgConnection", "Cannot run \"%1\"").arg(step.sql)
            : QCoreApplication::translate("PgConnection", "Cannot prepare \"%1\"").arg(step.sql);
    };
    std::vector<BoundValues> bound;
    bound.reserve(steps.size());
    for (const Step &step : steps) {
        bound.emplace_back(step.values);
        bound.back().checkWhole(whatOf(step), m_alias);
    }
    if (PQenterPipelineMode(m_handle) != 1) {
        raise(PgResult(nullptr), QCoreApplication::translate("PgConnection", "Cannot send statements"));
    }
    bool sent = true;
    for (std::size_t i = 0; i < steps.size() && sent; ++i) {
        const Step &step = steps[i];
        const QByteArray sql = step.sql.toUtf8();
        sent = step.name.isEmpty()
            ? PQsendQueryParams(m_handle, sql.constData(), bound[i].count(), nullptr, bound[i].values.data(),
                                bound[i].lengths.data(), bound[i].formats.data(), 0)
                == 1
            : PQsendPrepare(m_handle, step.name.toUtf8().constData(), sql.constData(), 0, nullptr) == 1;
    }
    sent = sent && PQpipelineSync(m_handle) == 1;
    std::vector<PgResult> results;
    results.reserve(steps.size());
    // Every answer up to the sync is read, also after a failed step (the server skips the
    // rest), so that the session leaves pipeline mode ready for the next statement.
    std::optional<std::size_t> failed;
    for (std::size_t i = 0; sent && i < steps.size(); ++i) {
        PgResult result(PQgetResult(m_handle));
        if (!result.handle()) {
            sent = false;  // the session went away
            break;
        }
        while (PGresult *rest = PQgetResult(m_handle)) {
            PQclear(rest);
        }
        const ExecStatusType status = PQresultStatus(result.handle());
        if (!failed && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            failed = i;
        }
        results.push_back(std::move(result));
    }
    if (sent) {
        while (PGresult *sync = PQgetResult(m_handle)) {
            const bool end = PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
            PQclear(sync);
            if (end) {
                break;
            }
        }
    }
    PQexitPipelineMode(m_handle);
    if (!sent) {
        raise(PgResult(nullptr), whatOf(steps.at(std::min(results.size(), steps.size() - 1))));
    }
    if (failed) {
        raise(results[*failed], whatOf(steps[*failed]));
    }
    return results;
}

QString PgConnection::quoteIdentifier(const QString &name) const
{
    const QByteArray utf8 = name.toUtf8();
    char *quoted = PQescapeIdentifier(m_handle, utf8.constData(), size_t(utf8.size()));
    if (!quoted) {
        throw PgError(QCoreApplication::translate("PgConnection", "Cannot quote the name '%1' for alias '%2': %3")
                          .arg(name, m_alias, oneLine(PQerrorMessage(m_handle))),
                      PgError::Kind::Statement);
    }
    const QString result = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return result;
}

void PgConnection::setLockTimeout(int milliseconds)
{
    exec(QStringLiteral("SELECT set_config('lock_timeout', $1, false)"), {QString::number(milliseconds)});
    m_lockTimeoutMs = milliseconds;
}

PgResult PgConnection::checked(PgResult result, const QString &what) const
{
    // A null result (out of memory, or a session gone before a word was sent) reads as a
    // fatal error here.
    const ExecStatusType status = PQresultStatus(result.handle());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return result;
    }
    raise(result, what);
}

void PgConnection::raise(const PgResult &result, const QString &what) const
{
    // A server shutting down (57P01 at once or by an administrator, 57P02 after a crash) says
    // so before it closes the session, and a server stopped at once closes it without a word:
    // libpq may not have marked the session ended yet. Every refusal of the server itself
    // carries a SQLSTATE, so a failure without one is the session's.
    const QString state = QString::fromUtf8(PQresultErrorField(result.handle(), PG_DIAG_SQLSTATE));
    const bool shutDown = state.isEmpty() || state == QStringLiteral("57P01") || state == QStringLiteral("57P02")
        || state.startsWith(QStringLiteral("08"));
    if (PQstatus(m_handle) == CONNECTION_BAD || shutDown) {
        throw PgError(
            QCoreApplication::translate("PgConnection",
                                        "%1 on alias '%2': the connection to the PostgreSQL server at host %3, port %4 "
                                        "was lost (%5)")
                .arg(what, m_alias, host(), port(), oneLine(PQerrorMessage(m_handle))),
            PgError::Kind::ConnectionLost);
    }
    const QString sqlState = QString::fromUtf8(PQresultErrorField(result.handle(), PG_DIAG_SQLSTATE));
    QString detail = QString::fromUtf8(PQresultErrorField(result.handle(), PG_DIAG_MESSAGE_PRIMARY));
    if (detail.isEmpty()) {
        detail = oneLine(PQerrorMessage(m_handle));
    }
    if (sqlState == QStringLiteral("55P03")) {
        throw PgError(
            QCoreApplication::translate("PgConnection",
                                        "%1 on alias '%2': another workstation holds a lock on the data, and after "
                                        "waiting %3 seconds for it this one gave up; try again when the other has "
                                        "finished")
                .arg(what, m_alias, QString::number(m_lockTimeoutMs / 1000.0)),
            PgError::Kind::LockTimeout, sqlState);
    }
    if (sqlState == QStringLiteral("57014")) {
        throw PgError(
            QCoreApplication::translate("PgConnection", "%1 on alias '%2': the server cancelled the statement (%3)")
                .arg(what, m_alias, detail),
            PgError::Kind::Cancelled, sqlState);
    }
    throw PgError(QCoreApplication::translate("PgConnection", "%1 on alias '%2': %3").arg(what, m_alias, detail),
                  PgError::Kind::Statement, sqlState, detail);
}

} // namespace db
