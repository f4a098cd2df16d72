#include "PgConnectAttempt.h"

#include "Credentials.h"
#include "PgError.h"

#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <libpq-fe.h>

#include <utility>
#include <vector>

namespace db {

namespace {

// The entries of one of libpq's comma-separated lists.
QStringList entries(const QString &list)
{
    QStringList parts = list.split(QLatin1Char(','));
    for (QString &part : parts) {
        part = part.trimmed();
    }
    return parts;
}

} // namespace

PgConnectAttempt::PgConnectAttempt(const QString &alias, const ServerSettings &settings, Credentials *credentials,
                                   std::chrono::milliseconds hostTimeout)
    : m_alias(alias), m_settings(settings), m_credentials(credentials), m_hostTimeout(hostTimeout),
      m_hostTimer(std::make_unique<QTimer>())
{
    std::tie(m_keys, m_values) = PgConnection::parameters(settings);
    m_hostTimer->setSingleShot(true);
    QObject::connect(m_hostTimer.get(), &QTimer::timeout, [this] { hostTimedOut(); });
    // Started from the event loop, so that even a refusal at the first step reaches the
    // caller as it would later: through state() and onFinished().
    QTimer::singleShot(0, m_hostTimer.get(), [this] { begin(m_settings.host, m_settings.port); });
}

PgConnectAttempt::~PgConnectAttempt()
{
    dropNotifiers();
    PQfinish(m_handle);
}

void PgConnectAttempt::begin(const QString &hosts, const QString &ports)
{
    dropNotifiers();
    PQfinish(m_handle);
    m_handle = nullptr;
    m_socket = -1;
    m_hosts = hosts;
    m_ports = ports;
    QByteArrayList values = m_values;
    if (const qsizetype at = m_keys.indexOf(QByteArrayLiteral("host")); at >= 0) {
        values[at] = hosts.toUtf8();
    }
    if (const qsizetype at = m_keys.indexOf(QByteArrayLiteral("port")); at >= 0) {
        values[at] = ports.toUtf8();
    }
    // As for a blocking connect: the password a setting of the call, never a connection string.
    m_handle = PgConnection::connectWith(PQconnectStartParams, m_keys, values, m_password);
    if (!m_handle) {
        fail(QStringLiteral("out of memory"));
        return;
    }
    if (PQstatus(m_handle) == CONNECTION_BAD) {
        fail(QString::fromUtf8(PQerrorMessage(m_handle)).simplified());
        return;
    }
    // libpq's first step waits for the socket to take the connection, as after a poll that
    // asked for writing.
    watchSocket(false);
}

void PgConnectAttempt::poll()
{
    const PostgresPollingStatusType status = PQconnectPoll(m_handle);
    switch (status) {
    case PGRES_POLLING_OK:
        end(State::Connected);
        return;
    case PGRES_POLLING_READING:
        watchSocket(true);
        return;
    case PGRES_POLLING_WRITING:
        watchSocket(false);
        return;
    case PGRES_POLLING_FAILED:
    case PGRES_POLLING_ACTIVE:  // not returned since libpq 9; read as failed, never waited on
        break;
    }
    // The server wants a password libpq did not find: what this session knows already is the
    // one more thing to try. Asking the user is for an action the user started.
    if (PQconnectionNeedsPassword(m_handle) == 1 && m_password.isNull() && m_credentials) {
        const Keyring::Key key{m_alias, m_settings.host, m_settings.port, m_settings.user};
        if (const std::optional<QString> known = m_credentials->known(key)) {
            m_password = *known;
            begin(m_settings.host, m_settings.port);
            return;
        }
    }
    fail(QString::fromUtf8(PQerrorMessage(m_handle)).simplified());
}

void PgConnectAttempt::watchSocket(bool forReading)
{
    const int socket = PQsocket(m_handle);
    if (socket < 0) {
        fail(QString::fromUtf8(PQerrorMessage(m_handle)).simplified());
        return;
    }
    const QString host = QString::fromUtf8(PQhost(m_handle));
    const QString port = QString::fromUtf8(PQport(m_handle));
    // Each new socket is a new address or host, with its own time to answer.
    if (socket != m_socket || host != m_host || port != m_port) {
        m_host = host;
        m_port = port;
        m_hostTimer->start(m_hostTimeout);
    }
    if (socket != m_socket) {
        dropNotifiers();
        m_socket = socket;
        m_readable = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
        m_writable = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
        QObject::connect(m_readable.get(), &QSocketNotifier::activated, [this] {
            m_readable->setEnabled(false);
            poll();
        });
        QObject::connect(m_writable.get(), &QSocketNotifier::activated, [this] {
            m_writable->setEnabled(false);
            poll();
        });
    }
    m_readable->setEnabled(forReading);
    m_writable->setEnabled(!forReading);
}

void PgConnectAttempt::hostTimedOut()
{
    if (m_state != State::Pending || !m_handle) {
        return;
    }
    const QString why =
        QStringLiteral("host %1, port %2 did not answer within %3 ms").arg(m_host, m_port).arg(m_hostTimeout.count());
    // The hosts listed after the silent one, with their ports; none when the alias leaves the
    // hosts to libpq's environment or service file, which we cannot walk.
    if (!m_keys.contains(QByteArrayLiteral("host"))) {
        fail(why);
        return;
    }
    const QStringList hosts = entries(m_hosts);
    const QStringList ports = m_ports.isEmpty() ? QStringList() : entries(m_ports);
    const bool portEach = ports.size() == hosts.size() && hosts.size() > 1;
    qsizetype silent = -1;
    for (qsizetype i = 0; i < hosts.size() && silent < 0; ++i) {
        if (hosts.at(i) == m_host && (!portEach || ports.at(i) == m_port)) {
            silent = i;
        }
    }
    if (silent < 0 || silent + 1 >= hosts.size()) {
        fail(why);
        return;
    }
    const QString restHosts = hosts.mid(silent + 1).join(QLatin1Char(','));
    const QString restPorts = portEach ? ports.mid(silent + 1).join(QLatin1Char(',')) : m_ports;
    begin(restHosts, restPorts);
}

std::unique_ptr<PgConnection> PgConnectAttempt::take()
{
    if (m_state != State::Connected || !m_handle) {
        return nullptr;
    }
    pg_conn *handle = std::exchange(m_handle, nullptr);
    return std::make_unique<PgConnection>(m_alias, handle);
}

void PgConnectAttempt::fail(const QString &why)
{
    m_failure = why;
    PQfinish(m_handle);
    m_handle = nullptr;
    end(State::Failed);
}

void PgConnectAttempt::end(State state)
{
    m_hostTimer->stop();
    dropNotifiers();
    m_socket = -1;
    m_state = state;
}

void PgConnectAttempt::dropNotifiers()
{
    // A notifier may be the one whose signal is being handled: it goes once control is back
    // in the event loop.
    for (std::unique_ptr<QSocketNotifier> *notifier : {&m_readable, &m_writable}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
    }
}

} // namespace db
