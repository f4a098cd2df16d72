// What the program's process has loaded once its main window is painted: the PostgreSQL client
// library and the PDF library are modules loaded when first needed, so a program on a file has
// loaded neither; a program on a server has loaded the driver's module and libpq with it.
#include "LayoutDatabase.h"
#include "LayoutTable.h"
#include "ServerFixture.h"
#include "ServerLayoutDatabase.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct Started {
    int exitCode = -1;
    QStringList libraries;  // file names, without their folders
    QString output;
};

// The probe (the program's start-up, ended after the first paint) on the alias configuration
// `configPath`.
Started startProbe(const QString &configPath)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("REPORTPAD_DB_CONFIG"), configPath);
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(REPORTPAD_LIBRARIES_PROBE), {});
    Started started;
    if (!probe.waitForFinished(60000)) {
        probe.kill();
        probe.waitForFinished();
        started.output = QStringLiteral("the probe did not end within a minute");
        return started;
    }
    started.exitCode = probe.exitCode();
    started.output = QString::fromLocal8Bit(probe.readAllStandardOutput() + probe.readAllStandardError());
    for (const QString &line : started.output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("library "))) {
            started.libraries.append(line.section(QLatin1Char('/'), -1));
        }
    }
    return started;
}

bool loaded(const Started &started, const QString &pattern)
{
    return !started.libraries.filter(QRegularExpression(pattern)).isEmpty();
}

} // namespace

TEST(LoadedLibraries, AProgramOnAFileHasLoadedNoServerClientAndNoPdfLibraryWhenItsWindowIsPainted)
{
    testsupport::LayoutDatabase database(LayoutTable::sampleRows());
    const Started started = startProbe(database.configPath());
    ASSERT_EQ(started.exitCode, 0) << started.output.toStdString();
    // The list is read, not empty: Qt itself is there.
    ASSERT_TRUE(loaded(started, QStringLiteral("^libQt6Widgets\\.so"))) << started.output.toStdString();
    for (const char *library : {"^libpq\\.so", "^libqpdf\\.so", "^libsecret-1\\.so", "^reportpad-pg\\.so",
                                "^reportpad-pdftext\\.so"}) {
        EXPECT_FALSE(loaded(started, QString::fromLatin1(library)))
            << library << " is loaded:\n" << started.libraries.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(LoadedLibraries, AProgramOnAServerHasLoadedTheDriversModuleWithTheClientLibrary)
{
    testsupport::ServerLayoutDatabase database(testServer(), LayoutTable::sampleRows());
    const Started started = startProbe(database.configPath());
    ASSERT_EQ(started.exitCode, 0) << started.output.toStdString();
    EXPECT_TRUE(loaded(started, QStringLiteral("^reportpad-pg\\.so$"))) << started.output.toStdString();
    EXPECT_TRUE(loaded(started, QStringLiteral("^libpq\\.so"))) << started.output.toStdString();
    EXPECT_FALSE(loaded(started, QStringLiteral("^libqpdf\\.so"))) << started.output.toStdString();
}
