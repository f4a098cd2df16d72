// The alias configuration: reading the file (its lines, sections and keys, with a message
// naming the file and line for each mistake), finding an alias, and writing one back. One piece
// because reading and writing share the file's grammar; see AliasConfig.h.
#include "AliasConfig.h"

#include "EDatabaseError.h"
#include "Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

// Far more than any alias configuration holds, and little enough to read at once.
constexpr qint64 maxFileBytes = 1024 * 1024;

const QString driverKey = QStringLiteral("driver");
const QString pathKey = QStringLiteral("path");
const QString passwordKey = QStringLiteral("password");
const QString &sqliteDriver = AliasEntry::sqliteDriver;
const QString &postgresqlDriver = AliasEntry::postgresqlDriver;

// The server key `key` names, in its canonical spelling; empty when it names none.
QString serverKey(const QString &key)
{
    for (const QString &known : ServerSettings::keys()) {
        if (key.compare(known, Qt::CaseInsensitive) == 0) {
            return known;
        }
    }
    return QString();
}

QString sqliteKeyRefusal(const QString &key, const QString &alias)
{
    return QCoreApplication::translate("AliasConfig", "unknown key '%1' in alias '%2'; the keys are driver and path")
        .arg(key, alias);
}

QString postgresqlKeyRefusal(const QString &key, const QString &alias)
{
    return QCoreApplication::translate("AliasConfig",
                                       "unknown key '%1' in alias '%2'; the keys of a postgresql alias are driver, %3")
        .arg(key, alias, ServerSettings::keys().join(QStringLiteral(", ")));
}

QString passwordRefusal(const QString &alias)
{
    return QCoreApplication::translate("AliasConfig", "alias '%1' has a password; %2")
        .arg(alias, ServerSettings::passwordRefusal());
}

// Names, keys and values in the problem come from the file and may hold anything; a line is
// never quoted whole, as it may hold a secret.
[[noreturn]] void failAt(const QString &file, int line, const QString &problem)
{
    throw EConfigError(withControlsEscaped(
        QCoreApplication::translate("AliasConfig", "%1, line %2: %3").arg(file).arg(line).arg(problem)));
}

bool isComment(const QString &trimmed)
{
    return trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';'));
}

// The raw lines of the text, without their line ends ("\n" or "\r\n").
QList<QByteArray> splitLines(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();  // the text ends with a line end
    }
    for (QByteArray &line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    return lines;
}

QString sectionName(const QString &trimmed)
{
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

bool isSection(const QString &trimmed)
{
    return trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'));
}

} // namespace

AliasConfig AliasConfig::fromFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        throw EConfigError(
            QCoreApplication::translate("AliasConfig", "The alias configuration file %1 does not exist")
                .arg(withControlsEscaped(path)),
            EConfigError::Problem::MissingFile);
    }
    if (info.isDir()) {
        throw EConfigError(QCoreApplication::translate("AliasConfig", "The alias configuration file %1 is a directory")
                               .arg(withControlsEscaped(path)));
    }
    // Opened without waiting and checked on the open descriptor: a named pipe or a device put
    // at the path (or put there after a look at it) would otherwise block or never end.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        throw EConfigError(
            QCoreApplication::translate("AliasConfig", "The alias configuration file %1 cannot be read: %2")
                .arg(withControlsEscaped(path), QString::fromLocal8Bit(std::strerror(error))));
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw EConfigError(
            QCoreApplication::translate("AliasConfig", "The alias configuration file %1 cannot be read: %2")
                .arg(withControlsEscaped(path), file.errorString()));
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        throw EConfigError(QCoreApplication::translate("AliasConfig",
                                                       "The alias configuration file %1 is not a regular file (it is "
                                                       "a named pipe, a device or a socket); it is read only from a "
                                                       "plain file")
                               .arg(withControlsEscaped(path)));
    }
    if (status.st_size > maxFileBytes) {
        throw EConfigError(QCoreApplication::translate("AliasConfig",
                                                       "The alias configuration file %1 holds %2 bytes; an alias "
                                                       "configuration holds at most %3")
                               .arg(withControlsEscaped(path))
                               .arg(qint64(status.st_size))
                               .arg(maxFileBytes));
    }
    QByteArray text = file.read(maxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        throw EConfigError(
            QCoreApplication::translate("AliasConfig", "The alias configuration file %1 cannot be read: %2")
                .arg(withControlsEscaped(path), file.errorString()));
    }
    return parse(text, path);
}

AliasConfig AliasConfig::fromFileOrEmpty(const QString &path)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        AliasConfig config;
        config.m_filePath = path;
        return config;
    }
    return fromFile(path);
}

AliasConfig AliasConfig::parse(const QByteArray &text, const QString &path)
{
    AliasConfig config;
    config.m_filePath = path;
    config.m_text = text;
    const QDir folder = QFileInfo(path).absoluteDir();

    const QList<QByteArray> lines = splitLines(text);
    AliasEntry *current = nullptr;
    bool currentHasDriver = false;
    bool currentHasPath = false;
    int currentPathLine = 0;
    QStringList currentServerKeys;
    // The first server key of a section whose driver is not known yet: wrong unless a later
    // driver line says postgresql.
    int pendingServerLine = 0;
    QString pendingServerKey;
    int pendingProblemLine = 0;
    QString pendingProblem;

    auto finishSection = [&]() {
        if (!current) {
            return;
        }
        if (current->driver == sqliteDriver && pendingServerLine > 0) {
            failAt(path, pendingServerLine, sqliteKeyRefusal(pendingServerKey, current->name));
        }
        if (current->driver == sqliteDriver && !currentHasPath) {
            failAt(path, current->line,
                   QCoreApplication::translate("AliasConfig", "alias '%1' has no path").arg(current->name));
        }
    };

    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        QByteArray raw = lines.at(i);
        if (i == 0 && raw.startsWith("\xEF\xBB\xBF")) {
            raw.remove(0, 3);  // a byte order mark some editors write
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decoder.decode(raw);
        if (decoder.hasError()) {
            failAt(path, lineNumber, QCoreApplication::translate("AliasConfig", "the line is not valid UTF-8 text"));
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || isComment(trimmed)) {
            continue;
        }
        if (isSection(trimmed)) {
            finishSection();
            const QString name = sectionName(trimmed);
            if (name.isEmpty()) {
                failAt(path, lineNumber, QCoreApplication::translate("AliasConfig", "the alias name is empty"));
            }
            if (const AliasEntry *previous = config.find(name)) {
                failAt(path, lineNumber,
                       QCoreApplication::translate("AliasConfig", "alias '%1' is defined twice (first at line %2)")
                           .arg(name)
                           .arg(previous->line));
            }
            AliasEntry entry;
            entry.name = name;
            entry.driver = sqliteDriver;
            entry.line = lineNumber;
            current = &config.m_aliases.emplace(name, entry).first->second;
            config.m_folded.emplace(name.toCaseFolded(), name);
            currentHasDriver = false;
            currentHasPath = false;
            currentPathLine = 0;
            currentServerKeys.clear();
            pendingServerLine = 0;
            pendingServerKey.clear();
            pendingProblemLine = 0;
            pendingProblem.clear();
            continue;
        }
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            failAt(path, lineNumber,
                   QCoreApplication::translate("AliasConfig",
                                               "the line is malformed; expected [alias], key=value or a comment"));
        }
        const QString key = trimmed.left(equals).trimmed();
        const QString value = trimmed.mid(equals + 1).trimmed();
        if (!current) {
            failAt(path, lineNumber,
                   QCoreApplication::translate("AliasConfig", "key '%1' is outside any [alias] section").arg(key));
        }
        const bool isPostgresql = currentHasDriver && current->driver == postgresqlDriver;
        const QString server = serverKey(key);
        if (key.compare(driverKey, Qt::CaseInsensitive) == 0) {
            if (currentHasDriver) {
                failAt(path, lineNumber,
                       QCoreApplication::translate("AliasConfig", "key 'driver' is set twice in alias '%1'")
                           .arg(current->name));
            }
            if (value.compare(sqliteDriver, Qt::CaseInsensitive) == 0) {
                current->driver = sqliteDriver;
                if (pendingServerLine > 0) {
                    failAt(path, pendingServerLine, sqliteKeyRefusal(pendingServerKey, current->name));
                }
            } else if (value.compare(postgresqlDriver, Qt::CaseInsensitive) == 0) {
                current->driver = postgresqlDriver;
                if (currentHasPath) {
                    failAt(path, currentPathLine, postgresqlKeyRefusal(pathKey, current->name));
                }
                if (pendingProblemLine > 0) {
                    failAt(path, pendingProblemLine, pendingProblem);
                }
            } else {
                failAt(path, lineNumber,
                       QCoreApplication::translate(
                           "AliasConfig", "unknown driver '%1' for alias '%2'; the drivers are sqlite and postgresql")
                           .arg(value, current->name));
            }
            currentHasDriver = true;
        } else if (key.compare(pathKey, Qt::CaseInsensitive) == 0) {
            if (isPostgresql) {
                failAt(path, lineNumber, postgresqlKeyRefusal(key, current->name));
            }
            if (currentHasPath) {
                failAt(path, lineNumber,
                       QCoreApplication::translate("AliasConfig", "key 'path' is set twice in alias '%1'")
                           .arg(current->name));
            }
            if (value.isEmpty()) {
                failAt(
                    path, lineNumber,
                    QCoreApplication::translate("AliasConfig", "the path of alias '%1' is empty").arg(current->name));
            }
            // "~/" is the user's home folder, as a shell would read it; other paths are
            // absolute or relative to the configuration's folder.
            const bool home = value.startsWith(QStringLiteral("~/"));
            current->path = QDir::cleanPath(home ? QDir::home().absoluteFilePath(value.mid(2))
                                                 : folder.absoluteFilePath(value));
            currentHasPath = true;
            currentPathLine = lineNumber;
        } else if (key.compare(passwordKey, Qt::CaseInsensitive) == 0) {
            // The value is never repeated: a message may end up in a log or on a screen.
            failAt(path, lineNumber, passwordRefusal(current->name));
        } else if (!server.isEmpty() && (isPostgresql || !currentHasDriver)) {
            const QString problem = currentServerKeys.contains(server)
                ? QCoreApplication::translate("AliasConfig", "key '%1' is set twice in alias '%2'")
                      .arg(server, current->name)
                : ServerSettings::problem(current->name, server, value);
            if (!problem.isEmpty()) {
                if (isPostgresql) {
                    failAt(path, lineNumber, problem);
                }
                // Until the driver is known, the key itself may be the mistake.
                if (pendingProblemLine == 0) {
                    pendingProblemLine = lineNumber;
                    pendingProblem = problem;
                }
            }
            current->server.setValue(server, value);
            currentServerKeys.append(server);
            if (!currentHasDriver && pendingServerLine == 0) {
                pendingServerLine = lineNumber;
                pendingServerKey = key;
            }
        } else if (isPostgresql) {
            failAt(path, lineNumber, postgresqlKeyRefusal(key, current->name));
        } else {
            failAt(path, lineNumber, sqliteKeyRefusal(key, current->name));
        }
    }
    finishSection();
    return config;
}

QString AliasConfig::defaultPath()
{
    const QString explicitPath = qEnvironmentVariable("REPORTPAD_DB_CONFIG");
    if (!explicitPath.isEmpty()) {
        return explicitPath;
    }
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/reportpad/databases.ini");
}

const AliasEntry *AliasConfig::find(const QString &alias) const
{
    const auto exact = m_aliases.find(alias);
    if (exact != m_aliases.end()) {
        return &exact->second;
    }
    const auto folded = m_folded.find(alias.toCaseFolded());
    if (folded == m_folded.end()) {
        return nullptr;
    }
    const auto entry = m_aliases.find(folded->second);
    return entry == m_aliases.end() ? nullptr : &entry->second;
}

const AliasEntry &AliasConfig::resolve(const QString &alias) const
{
    if (const AliasEntry *entry = find(alias)) {
        return *entry;
    }
    throw EConfigError(
        QCoreApplication::translate("AliasConfig", "Alias '%1' is not defined in the alias configuration file %2")
            .arg(alias, m_filePath),
        EConfigError::Problem::MissingAlias);
}

void AliasConfig::checkWritableName(const QString &name) const
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty() || trimmedName != name || name.contains(QLatin1Char('\n'))
        || name.contains(QLatin1Char('\r')) || name.startsWith(QLatin1Char('#'))
        || name.startsWith(QLatin1Char(';')) || name.contains(QLatin1Char(']'))) {
        throw EConfigError(
            QCoreApplication::translate("AliasConfig", "'%1' cannot be an alias name in %2").arg(name, m_filePath));
    }
}

void AliasConfig::setAlias(const QString &name, const QString &path)
{
    checkWritableName(name);
    if (path.trimmed().isEmpty() || path.trimmed() != path || path.contains(QLatin1Char('\n'))
        || path.contains(QLatin1Char('\r'))) {
        throw EConfigError(
            QCoreApplication::translate("AliasConfig", "'%1' cannot be written as the path of alias '%2' in %3")
                .arg(path, name, m_filePath));
    }
    const QByteArray pathLine = "path=" + path.toUtf8();

    const AliasEntry *existing = find(name);
    if (!existing || existing->driver != sqliteDriver) {
        writeSection(name, {QByteArrayLiteral("driver=sqlite"), pathLine});
        return;
    }
    // The file parsed, so the sqlite section has exactly one path line before the next
    // section; only that line changes.
    QList<QByteArray> lines = splitLines(m_text);
    for (int i = existing->line; i < lines.size(); ++i) {
        const QString trimmed = QString::fromUtf8(lines.at(i)).trimmed();
        if (isSection(trimmed)) {
            break;
        }
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        if (!isComment(trimmed) && equals > 0
            && trimmed.left(equals).trimmed().compare(pathKey, Qt::CaseInsensitive) == 0) {
            lines[i] = pathLine;
            break;
        }
    }
    QByteArray text = lines.join('\n');
    text.append('\n');
    // Parse what would be written, so that the object never holds a configuration it would
    // refuse to read back.
    *this = parse(text, m_filePath);
}

void AliasConfig::setServerAlias(const QString &name, const ServerSettings &settings)
{
    checkWritableName(name);
    QList<QByteArray> keyLines = {"driver=" + postgresqlDriver.toUtf8()};
    for (const auto &[key, value] : settings.given()) {
        if (value.trimmed() != value || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
            throw EConfigError(
                QCoreApplication::translate("AliasConfig", "'%1' cannot be written as the %2 of alias '%3' in %4")
                    .arg(value, key, name, m_filePath));
        }
        const QString problem = ServerSettings::problem(name, key, value);
        if (!problem.isEmpty()) {
            throw EConfigError(QCoreApplication::translate("AliasConfig", "Cannot set alias '%1' in %2: %3")
                                   .arg(name, m_filePath, problem));
        }
        keyLines.append(key.toUtf8() + '=' + value.toUtf8());
    }
    writeSection(name, keyLines);
}

void AliasConfig::writeSection(const QString &name, const QList<QByteArray> &keyLines)
{
    QList<QByteArray> lines = splitLines(m_text);
    if (const AliasEntry *existing = find(name)) {
        // The section's settings give way to the new ones; its comments and blank lines stay.
        const int header = existing->line - 1;
        int end = header + 1;
        QList<QByteArray> kept;
        for (; end < lines.size(); ++end) {
            const QString trimmed = QString::fromUtf8(lines.at(end)).trimmed();
            if (isSection(trimmed)) {
                break;
            }
            if (trimmed.isEmpty() || isComment(trimmed)) {
                kept.append(lines.at(end));
            }
        }
        lines = lines.mid(0, header + 1) + keyLines + kept + lines.mid(end);
    } else {
        if (!lines.isEmpty() && !lines.constLast().trimmed().isEmpty()) {
            lines.append(QByteArray());
        }
        lines.append("[" + name.toUtf8() + "]");
        lines.append(keyLines);
    }
    QByteArray text = lines.join('\n');
    text.append('\n');
    *this = parse(text, m_filePath);
}

QString AliasEntry::target() const
{
    if (driver == postgresqlDriver) {
        const QString settings = server.describe();
        return settings.isEmpty() ? postgresqlDriver : postgresqlDriver + QLatin1Char(' ') + settings;
    }
    return path;
}

void AliasConfig::save() const
{
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        throw EConfigError(QCoreApplication::translate(
                               "AliasConfig", "Cannot create the folder %1 for the alias configuration file %2")
                               .arg(info.absolutePath(), m_filePath));
    }
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        throw EConfigError(
            QCoreApplication::translate("AliasConfig", "Cannot write the alias configuration file %1: %2")
                .arg(m_filePath, file.errorString()));
    }
    file.write(m_text);
    if (!file.commit()) {
        throw EConfigError(
            QCoreApplication::translate("AliasConfig", "Cannot write the alias configuration file %1: %2")
                .arg(m_filePath, file.errorString()));
    }
}

} // namespace db
