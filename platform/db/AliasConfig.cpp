// The alias configuration: reading the file (its lines, sections and keys, with a message
// naming the file and line for each mistake), finding an alias, and writing one back. One piece
// because reading and writing share the file's grammar; see AliasConfig.h.
#include "AliasConfig.h"

#include "DriverRegistry.h"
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
const QString passwordKey = QStringLiteral("password");
// The alias setAlias() writes: a database file, the way `reportpad-db set ALIAS PATH` names one.
const QString fileDriver = QStringLiteral("sqlite");
const QString pathKey = QStringLiteral("path");

// The key of `driver` that `key` names, in the driver's spelling; empty when it names none.
QString keyOf(const DatabaseDriver &driver, const QString &key)
{
    for (const QString &known : driver.keys()) {
        if (key.compare(known, Qt::CaseInsensitive) == 0) {
            return known;
        }
    }
    return QString();
}

// The first driver other than `except` that takes `key`, and the key in its spelling.
std::pair<const DatabaseDriver *, QString> otherDriverTaking(const QString &key, const DatabaseDriver &except)
{
    for (const DatabaseDriver *driver : DriverRegistry::drivers()) {
        if (driver == &except) {
            continue;
        }
        const QString known = keyOf(*driver, key);
        if (!known.isEmpty()) {
            return {driver, known};
        }
    }
    return {nullptr, QString()};
}

QString passwordRefusalOf(const QString &alias)
{
    return QCoreApplication::translate("AliasConfig", "alias '%1' has a password; %2")
        .arg(alias, AliasConfig::passwordRefusal());
}

QString twiceRefusal(const QString &key, const QString &alias)
{
    return QCoreApplication::translate("AliasConfig", "key '%1' is set twice in alias '%2'").arg(key, alias);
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

namespace {

// A setting of the section being read, kept until its driver is known: a section may name its
// driver after its settings, and until then a key of another driver may be the mistake.
struct GivenKey {
    QString key;      // in its driver's spelling
    QString shown;    // as a refusal names it
    int line = 0;
    QString problem;  // what is wrong with it, should its driver be the section's; empty: nothing
};

} // namespace

AliasConfig AliasConfig::parse(const QByteArray &text, const QString &path)
{
    AliasConfig config;
    config.m_filePath = path;
    config.m_text = text;
    const QString folder = QFileInfo(path).absoluteDir().absolutePath();
    const DatabaseDriver &defaultDriver = DriverRegistry::defaultDriver();

    const QList<QByteArray> lines = splitLines(text);
    AliasEntry *current = nullptr;
    const DatabaseDriver *currentDriver = nullptr;  // null until the section names its driver
    QList<GivenKey> given;

    // The first setting, in line order, that `driver` does not take; then the first that it
    // would refuse.
    auto checkGiven = [&](const DatabaseDriver &driver) {
        for (const GivenKey &setting : std::as_const(given)) {
            if (!driver.keys().contains(setting.key)) {
                failAt(path, setting.line, driver.keyRefusal(setting.shown, current->name));
            }
        }
        for (const GivenKey &setting : std::as_const(given)) {
            if (!setting.problem.isEmpty()) {
                failAt(path, setting.line, setting.problem);
            }
        }
    };
    auto finishSection = [&]() {
        if (!current) {
            return;
        }
        const DatabaseDriver &driver = currentDriver ? *currentDriver : defaultDriver;
        checkGiven(driver);
        const QString lack = driver.lack(*current);
        if (!lack.isEmpty()) {
            failAt(path, current->line, lack);
        }
        current->description = driver.describe(*current);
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
            entry.driver = defaultDriver.name();
            entry.line = lineNumber;
            current = &config.m_aliases.emplace(name, entry).first->second;
            config.m_folded.emplace(name.toCaseFolded(), name);
            currentDriver = nullptr;
            given.clear();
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
        if (key.compare(driverKey, Qt::CaseInsensitive) == 0) {
            if (currentDriver) {
                failAt(path, lineNumber,
                       QCoreApplication::translate("AliasConfig", "key 'driver' is set twice in alias '%1'")
                           .arg(current->name));
            }
            currentDriver = DriverRegistry::find(value);
            if (!currentDriver) {
                failAt(path, lineNumber,
                       QCoreApplication::translate("AliasConfig",
                                                   "unknown driver '%1' for alias '%2'; the drivers are %3")
                           .arg(value, current->name, DriverRegistry::names()));
            }
            current->driver = currentDriver->name();
            checkGiven(*currentDriver);
            continue;
        }
        if (key.compare(passwordKey, Qt::CaseInsensitive) == 0) {
            // The value is never repeated: a message may end up in a log or on a screen.
            failAt(path, lineNumber, passwordRefusalOf(current->name));
        }
        // Until the section names its driver, a key is read as the default driver's; a key
        // only another driver takes waits for the driver line, its problem with it.
        const DatabaseDriver &reading = currentDriver ? *currentDriver : defaultDriver;
        QString known = keyOf(reading, key);
        GivenKey setting{known, known, lineNumber, QString()};
        if (known.isEmpty()) {
            const auto [other, otherKey] = currentDriver ? std::pair<const DatabaseDriver *, QString>()
                                                         : otherDriverTaking(key, defaultDriver);
            if (!other) {
                failAt(path, lineNumber, reading.keyRefusal(key, current->name));
            }
            setting = GivenKey{otherKey, key, lineNumber, QString()};
            const bool twice = current->settings.count(otherKey) > 0;
            setting.problem = twice ? twiceRefusal(otherKey, current->name) : other->problem(current->name, otherKey, value);
            current->settings[otherKey] = value;
        } else {
            if (current->settings.count(known) > 0) {
                failAt(path, lineNumber, twiceRefusal(known, current->name));
            }
            const QString problem = reading.problem(current->name, known, value);
            if (!problem.isEmpty()) {
                failAt(path, lineNumber, problem);
            }
            current->settings[known] = reading.kept(known, value, folder);
        }
        given.append(setting);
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
    if (!existing || existing->driver != fileDriver) {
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

void AliasConfig::setDriverAlias(const QString &name, const QString &driver,
                                 const QList<std::pair<QString, QString>> &settings)
{
    checkWritableName(name);
    const DatabaseDriver *kind = DriverRegistry::find(driver);
    if (!kind) {
        throw EConfigError(QCoreApplication::translate("AliasConfig", "Cannot set alias '%1' in %2: %3")
                               .arg(name, m_filePath,
                                    QCoreApplication::translate(
                                        "AliasConfig", "unknown driver '%1' for alias '%2'; the drivers are %3")
                                        .arg(driver, name, DriverRegistry::names())));
    }
    QList<QByteArray> keyLines = {"driver=" + kind->name().toUtf8()};
    for (const auto &[key, value] : settings) {
        if (value.trimmed() != value || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
            throw EConfigError(
                QCoreApplication::translate("AliasConfig", "'%1' cannot be written as the %2 of alias '%3' in %4")
                    .arg(value, key, name, m_filePath));
        }
        const QString problem =
            kind->keys().contains(key) ? kind->problem(name, key, value) : kind->keyRefusal(key, name);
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

QString AliasConfig::passwordRefusal()
{
    return QCoreApplication::translate(
        "ServerSettings",
        "no password is kept in the alias configuration; put it in ~/.pgpass (or the file "
        "PGPASSFILE names), where the PostgreSQL client library finds it");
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
