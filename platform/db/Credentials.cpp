/*
 * Finds a server password, first among those accepted in this session and then in the keyring, and
 * asks the user through the installed prompt when a caller wants that. A password enters the
 * session's table only through accepted(), which is meant to be called once the server took it. An
 * unavailable keyring stops neither lookup nor storing: the reason is noted and the work goes on.
 */
#include "Credentials.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>

namespace db {

std::optional<QString> Credentials::known(const Keyring::Key &key)
{
    // The session's password comes first, so one entered without being remembered overrides an
    // older one in the keyring.
    const auto typed = m_typed.constFind(keyOf(key));
    if (typed != m_typed.constEnd()) {
        return *typed;
    }
    try {
        std::optional<QString> kept = Keyring::lookup(key);
        m_keyringProblem.clear();
        return kept;
    } catch (const Keyring::Unavailable &error) {
        noteKeyringProblem(error);
        return std::nullopt;
    }
}

std::optional<PasswordAnswer> Credentials::ask(const PasswordRequest &request) const
{
    if (!m_prompt) {
        return std::nullopt;
    }
    return m_prompt(request);
}

void Credentials::accepted(const Keyring::Key &key, const QString &password, bool remember)
{
    m_typed.insert(keyOf(key), password);
    if (!remember) {
        return;
    }
    try {
        Keyring::store(key, password);
    } catch (const Keyring::Unavailable &error) {
        // The connection stands; the password then lasts for this session, as the dialog says
        // when it knows beforehand.
        noteKeyringProblem(error);
    }
}

void Credentials::noteKeyringProblem(const Keyring::Unavailable &error)
{
    m_keyringProblem = error.message();
    if (error.noService() && error.detail() != m_detailWritten) {
        m_detailWritten = error.detail();
        qWarning().noquote() << QStringLiteral("%1 (%2)").arg(error.message(), error.detail());
    }
}

QString Credentials::passFileProblem()
{
    QString path = qEnvironmentVariable("PGPASSFILE");
    if (path.isEmpty()) {
        path = QDir::home().filePath(QStringLiteral(".pgpass"));
    }
    struct stat status {};
    // stat follows symbolic links, so the mode tested is the target's. Mode 0640 brings the
    // warning, 0600 or a missing file does not.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    // libpq's own rule: any access for the group or others and it reads nothing of the file.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
        return {};
    }
    return QCoreApplication::translate("Credentials",
                                       "the password file %1 is ignored because other users may read it; "
                                       "\"chmod 600 %1\" fixes that")
        .arg(QDir::toNativeSeparators(path));
}

QString Credentials::keyOf(const Keyring::Key &key)
{
    // The null character keeps the parts apart: alias ab with host c differs from alias a with
    // host bc.
    return QStringList{key.alias, key.host, key.port, key.user}.join(QChar(0));
}

} // namespace db
