#include "SqliteProblem_p.h"

#include "SqliteError.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QtDebug>

#include <sqlite3.h>

namespace db::sqlite {

namespace {

// SQLite's compiled-in limit on columns in a table or a result; Debian's build keeps the
// default.
constexpr int maxColumns = 2000;

// The fields of "UNIQUE constraint failed: item.a, item.b" or "NOT NULL constraint failed:
// log.v", quoted, and the table they are in, which a trigger may have made another one.
struct FailedFields {
    QString table;
    QStringList fields;
};

FailedFields failedFields(const QString &detail)
{
    FailedFields failed;
    const qsizetype colon = detail.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        return failed;
    }
    for (const QString &part : detail.mid(colon + 1).split(QLatin1Char(','))) {
        const QString qualified = part.trimmed();
        const qsizetype dot = qualified.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            failed.table = qualified.left(dot);
        }
        failed.fields.append(QLatin1Char('\'') + qualified.mid(dot + 1) + QLatin1Char('\''));
    }
    return failed;
}

// What follows "constraint failed: " (a CHECK's name, or its text when it has none).
QString afterColon(const QString &detail)
{
    const qsizetype colon = detail.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : detail.mid(colon + 1).trimmed();
}

// SQLite's detail in the user's language where it is one of its general words.
QString translatedDetail(const SqliteError &error)
{
    if (error.detail().isEmpty()) {
        return QString::fromUtf8(sqlite3_errstr(error.code()));
    }
    return QCoreApplication::translate("SQLite", error.detail().toUtf8().constData());
}

QString constraintProblem(const SqliteError &error, const ProblemPlace &place, const QString &subject)
{
    const QString &detail = error.detail();
    const FailedFields failed = failedFields(detail);
    // The table the database names, which is the user's table unless a trigger wrote elsewhere.
    const QString named = failed.table.isEmpty() || failed.table == place.table
        ? subject
        : QCoreApplication::translate("SqliteProblem", "table '%1' in %2").arg(failed.table, place.where);
    switch (error.code()) {
    case SQLITE_CONSTRAINT_CHECK:
        return QCoreApplication::translate("SqliteProblem",
                                           "%1 refuses the values: they break its rule %2 (a CHECK constraint)")
            .arg(subject, afterColon(detail));
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: {
        if (failed.fields.size() == 1) {
            return QCoreApplication::translate(
                       "SqliteProblem", "%1 already has a row with the same value in field %2, which must be unique")
                .arg(named, failed.fields.first());
        }
        return QCoreApplication::translate(
                   "SqliteProblem",
                   "%1 already has a row with the same values in fields %2, which together must be unique")
            .arg(named, failed.fields.join(QStringLiteral(", ")));
    }
    case SQLITE_CONSTRAINT_NOTNULL:
        return QCoreApplication::translate("SqliteProblem", "field %1 of %2 must have a value")
            .arg(failed.fields.value(0), named);
    case SQLITE_CONSTRAINT_TRIGGER:
        return QCoreApplication::translate("SqliteProblem", "a trigger of %1 refused the change: %2").arg(subject, detail);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return QCoreApplication::translate("SqliteProblem",
                                           "%1 refuses the change: a value refers to a row that does not exist, or a "
                                           "row that others refer to would go")
            .arg(subject);
    default:
        return QCoreApplication::translate("SqliteProblem", "%1 refuses the change: %2")
            .arg(subject, translatedDetail(error));
    }
}

} // namespace

QString problem(const SqliteError &error, const ProblemPlace &place)
{
    // The statement is ours, not the user's: it goes to the log only.
    qWarning().noquote() << error.message();
    // What the sentence is about: the table where it is known (not yet while the file is
    // being checked), else the file.
    const QString subject = place.table.isEmpty()
        ? place.where
        : QCoreApplication::translate("SqliteProblem", "table '%1' in %2").arg(place.table, place.where);
    switch (error.primaryCode()) {
    case SQLITE_INTERRUPT:
        return QCoreApplication::translate("SqliteProblem",
                                           "work on %1 ran longer than %2 seconds and was stopped, with nothing "
                                           "changed (a trigger or a computed column of the table may be doing "
                                           "endless work)")
            .arg(subject)
            .arg(double(place.timeLimit.count()) / 1000.0);
    case SQLITE_CONSTRAINT:
        return constraintProblem(error, place, subject);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QCoreApplication::translate("SqliteProblem",
                                           "%1 is damaged (SQLite finds it malformed) and cannot be used; restore the "
                                           "file from a backup")
            .arg(place.where);
    case SQLITE_FULL:
        return QCoreApplication::translate("SqliteProblem", "%1 cannot grow: the disk is full").arg(place.where);
    case SQLITE_IOERR:
        return QCoreApplication::translate("SqliteProblem", "%1 could not be read or written: the disk reported an error")
            .arg(place.where);
    case SQLITE_READONLY:
        return QCoreApplication::translate("SqliteProblem", "%1 cannot be written").arg(place.where);
    case SQLITE_NOMEM:
        return QCoreApplication::translate("SqliteProblem", "there is not enough memory to work on %1").arg(subject);
    case SQLITE_TOOBIG:
        return QCoreApplication::translate("SqliteProblem", "a value in %1 is longer than this program reads or writes (a "
                                           "computed column may be making it)")
            .arg(subject);
    default:
        break;
    }
    if (error.detail().startsWith(QStringLiteral("too many columns"))) {
        return QCoreApplication::translate("SqliteProblem",
                                           "%1 has more columns than SQLite reads at once (at most %2)")
            .arg(subject)
            .arg(maxColumns);
    }
    return QCoreApplication::translate("SqliteProblem", "%1 could not be used: %2").arg(subject, translatedDetail(error));
}

QString allOf(const QStringList &conditions)
{
    if (conditions.size() <= 2) {
        return conditions.join(QStringLiteral(" AND "));
    }
    const qsizetype half = conditions.size() / 2;
    return QLatin1Char('(') + allOf(conditions.mid(0, half)) + QStringLiteral(") AND (")
        + allOf(conditions.mid(half)) + QLatin1Char(')');
}

} // namespace db::sqlite
