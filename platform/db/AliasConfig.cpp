#include "AliasConfig.h"

#include "EDatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace db {

namespace {

const QString driverKey = QStringLiteral("driver");
const QString pathKey = QStringLiteral("path");
const QString sqliteDriver = QStringLiteral("sqlite");

// A line as it may be quoted in a message: at most 60 characters, control characters shown as
// '?', so that a binary file gives a readable message.
QString quotedLine(const QString &line)
{
    QString shown = line.left(60);
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control) {
            c = QLatin1Char('?');
        }
    }
    if (line.size() > 60) {
        shown += QStringLiteral("...");
    }
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

[[noreturn]] void failAt(const QString &file, int line, const QString &problem)
{
    throw EConfigError(QStringLiteral("%1, line %2: %3").arg(file).arg(line).arg(problem));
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
        throw EConfigError(QStringLiteral("The alias configuration file %1 does not exist").arg(path));
    }
    if (info.isDir()) {
        throw EConfigError(QStringLiteral("The alias configuration file %1 is a directory").arg(path));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EConfigError(
            QStringLiteral("The alias configuration file %1 cannot be read: %2").arg(path, file.errorString()));
    }
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw EConfigError(
            QStringLiteral("The alias configuration file %1 cannot be read: %2").arg(path, file.errorString()));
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

    auto finishSection = [&]() {
        if (current && !currentHasPath) {
            failAt(path, current->line, QStringLiteral("alias '%1' has no path").arg(current->name));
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
            failAt(path, lineNumber, QStringLiteral("the line is not valid UTF-8 text"));
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || isComment(trimmed)) {
            continue;
        }
        if (isSection(trimmed)) {
            finishSection();
            const QString name = sectionName(trimmed);
            if (name.isEmpty()) {
                failAt(path, lineNumber, QStringLiteral("the alias name in %1 is empty").arg(quotedLine(trimmed)));
            }
            if (const AliasEntry *previous = config.find(name)) {
                failAt(path, lineNumber,
                       QStringLiteral("alias '%1' is defined twice (first at line %2)").arg(name).arg(previous->line));
            }
            AliasEntry entry;
            entry.name = name;
            entry.driver = sqliteDriver;
            entry.line = lineNumber;
            current = &config.m_aliases.emplace(name, entry).first->second;
            config.m_folded.emplace(name.toCaseFolded(), name);
            currentHasDriver = false;
            currentHasPath = false;
            continue;
        }
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            failAt(path, lineNumber,
                   QStringLiteral("malformed line %1; expected [alias], key=value or a comment")
                       .arg(quotedLine(trimmed)));
        }
        const QString key = trimmed.left(equals).trimmed();
        const QString value = trimmed.mid(equals + 1).trimmed();
        if (!current) {
            failAt(path, lineNumber, QStringLiteral("key '%1' is outside any [alias] section").arg(key));
        }
        if (key.compare(driverKey, Qt::CaseInsensitive) == 0) {
            if (currentHasDriver) {
                failAt(path, lineNumber, QStringLiteral("key 'driver' is set twice in alias '%1'").arg(current->name));
            }
            if (value.compare(sqliteDriver, Qt::CaseInsensitive) != 0) {
                failAt(path, lineNumber,
                       QStringLiteral("unknown driver '%1' for alias '%2'; the only driver is sqlite")
                           .arg(value, current->name));
            }
            currentHasDriver = true;
        } else if (key.compare(pathKey, Qt::CaseInsensitive) == 0) {
            if (currentHasPath) {
                failAt(path, lineNumber, QStringLiteral("key 'path' is set twice in alias '%1'").arg(current->name));
            }
            if (value.isEmpty()) {
                failAt(path, lineNumber, QStringLiteral("the path of alias '%1' is empty").arg(current->name));
            }
            current->path = QDir::cleanPath(folder.absoluteFilePath(value));
            currentHasPath = true;
        } else {
            failAt(path, lineNumber,
                   QStringLiteral("unknown key '%1' in alias '%2'; the keys are driver and path")
                       .arg(key, current->name));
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
        QStringLiteral("Alias '%1' is not defined in the alias configuration file %2").arg(alias, m_filePath));
}

void AliasConfig::setAlias(const QString &name, const QString &path)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty() || trimmedName != name || name.contains(QLatin1Char('\n'))
        || name.contains(QLatin1Char('\r')) || name.startsWith(QLatin1Char('#'))
        || name.startsWith(QLatin1Char(';')) || name.contains(QLatin1Char(']'))) {
        throw EConfigError(QStringLiteral("'%1' cannot be an alias name in %2").arg(name, m_filePath));
    }
    if (path.trimmed().isEmpty() || path.trimmed() != path || path.contains(QLatin1Char('\n'))
        || path.contains(QLatin1Char('\r'))) {
        throw EConfigError(QStringLiteral("'%1' cannot be written as the path of alias '%2' in %3")
                               .arg(path, name, m_filePath));
    }
    const QByteArray pathLine = "path=" + path.toUtf8();

    QList<QByteArray> lines = splitLines(m_text);
    bool done = false;
    if (const AliasEntry *existing = find(name)) {
        // The file parsed, so the section has exactly one path line before the next section.
        for (int i = existing->line; i < lines.size(); ++i) {
            const QString trimmed = QString::fromUtf8(lines.at(i)).trimmed();
            if (isSection(trimmed)) {
                break;
            }
            const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
            if (!isComment(trimmed) && equals > 0
                && trimmed.left(equals).trimmed().compare(pathKey, Qt::CaseInsensitive) == 0) {
                lines[i] = pathLine;
                done = true;
                break;
            }
        }
    }
    if (!done) {
        if (!lines.isEmpty() && !lines.constLast().trimmed().isEmpty()) {
            lines.append(QByteArray());
        }
        lines.append("[" + name.toUtf8() + "]");
        lines.append("driver=sqlite");
        lines.append(pathLine);
    }
    QByteArray text = lines.join('\n');
    text.append('\n');
    // Parse what would be written, so that the object never holds a configuration it would
    // refuse to read back.
    *this = parse(text, m_filePath);
}

void AliasConfig::save() const
{
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        throw EConfigError(QStringLiteral("Cannot create the folder %1 for the alias configuration file %2")
                               .arg(info.absolutePath(), m_filePath));
    }
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        throw EConfigError(
            QStringLiteral("Cannot write the alias configuration file %1: %2").arg(m_filePath, file.errorString()));
    }
    file.write(m_text);
    if (!file.commit()) {
        throw EConfigError(
            QStringLiteral("Cannot write the alias configuration file %1: %2").arg(m_filePath, file.errorString()));
    }
}

} // namespace db
