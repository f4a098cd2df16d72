// What the program's process has loaded once its main window is painted: the PostgreSQL client
// library and the PDF library are modules loaded when first needed, so a program on a file has
// loaded neither; a program on a server has loaded the driver's module and libpq with it.
#include "AliasFile.h"
#include "LayoutDatabase.h"
#include "LayoutTable.h"
#include "ServerFixture.h"
#include "ServerLayoutDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct Started {
    int exitCode = -1;
    QStringList libraries;  // file names, without their folders
    QStringList files;      // the other mapped files, with their folders
    QString output;
};

// The probe (the program's start-up, ended after the first paint) on the alias configuration
// `configPath`; `program` is the probe's file, `arguments` its arguments.
Started startProbe(const QString &configPath, const QString &program = QStringLiteral(REPORTPAD_LIBRARIES_PROBE),
                   const QStringList &arguments = {})
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("REPORTPAD_DB_CONFIG"), configPath);
    probe.setProcessEnvironment(environment);
    probe.start(program, arguments);
    Started started;
    // A start-up error shows its box after writing the message to stderr: once the message is
    // there, the box is not waited for.
    QByteArray errors;
    QElapsedTimer waited;
    waited.start();
    while (probe.state() != QProcess::NotRunning && !probe.waitForFinished(200)) {
        errors += probe.readAllStandardError();
        if (errors.contains("cannot be used") || waited.elapsed() > 60000) {
            probe.kill();
            probe.waitForFinished();
            started.output = QString::fromUtf8(errors + probe.readAllStandardError());
            return started;
        }
    }
    started.exitCode = probe.exitCode();
    started.output = QString::fromUtf8(probe.readAllStandardOutput() + errors + probe.readAllStandardError());
    for (const QString &line : started.output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("library "))) {
            started.libraries.append(line.section(QLatin1Char('/'), -1));
        } else if (line.startsWith(QStringLiteral("file "))) {
            started.files.append(line.mid(5));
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

// The window draws no bold text: a bold face (each CJK one a file of about 20 MB to open and
// shape with) has no business being loaded before its first paint.
TEST(LoadedLibraries, TheFirstPaintLoadsTheFacesTheWindowDrawsWithAndNoBoldOne)
{
    testsupport::LayoutDatabase database(LayoutTable::sampleRows());
    const Started started = startProbe(database.configPath());
    ASSERT_EQ(started.exitCode, 0) << started.output.toStdString();
    const QStringList fonts = started.files.filter(QRegularExpression(QStringLiteral("\\.(ttf|otf|ttc)$")));
    // The list is read, not empty: the grid's Latin and Chinese text are drawn.
    EXPECT_FALSE(fonts.filter(QStringLiteral("DejaVuSans.ttf")).isEmpty()) << started.output.toStdString();
    EXPECT_FALSE(fonts.filter(QStringLiteral("CJK")).isEmpty()) << started.output.toStdString();
    EXPECT_TRUE(fonts.filter(QStringLiteral("Bold")).isEmpty()) << fonts.join(QLatin1Char('\n')).toStdString();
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

// A copy of the probe in a folder of its own: a program whose modules are not where it looks.
struct ProbeWithoutModules {
    QTemporaryDir dir;
    QString program = dir.path() + QStringLiteral("/bin/program_libraries_probe");
    QString modules = QDir::cleanPath(dir.path() + QStringLiteral("/bin/" REPORTPAD_MODULE_DIR));

    ProbeWithoutModules()
    {
        QDir().mkpath(dir.path() + QStringLiteral("/bin"));
        QFile::copy(QStringLiteral(REPORTPAD_LIBRARIES_PROBE), program);
    }
};

TEST(LoadedLibraries, WithoutTheDriversModuleAServerAliasIsRefusedNamingTheAliasAndTheModulesFile)
{
    ProbeWithoutModules probe;
    ASSERT_TRUE(QFileInfo(probe.program).isExecutable());
    const QString config = probe.dir.path() + QStringLiteral("/databases.ini");
    db::ServerSettings nowhere;
    nowhere.host = probe.dir.path();
    testsupport::writeServerAliasFile(config, LayoutTable::alias(), nowhere);

    const Started started = startProbe(config, probe.program);
    const QString expected = QStringLiteral("Alias '报表' names a PostgreSQL database, but the PostgreSQL driver "
                                            "%1/reportpad-pg.so cannot be used: the file is missing")
                                 .arg(probe.modules);
    EXPECT_TRUE(started.output.contains(expected)) << started.output.toStdString() << "\nexpected: "
                                                   << expected.toStdString();
}

TEST(LoadedLibraries, WithoutThePdfModuleSavingAPdfIsRefusedBeforeTheFileIsStarted)
{
    ProbeWithoutModules probe;
    testsupport::LayoutDatabase database;
    const QString pdf = probe.dir.path() + QStringLiteral("/报表.pdf");

    const Started refused = startProbe(database.configPath(), probe.program, {QStringLiteral("--save-pdf"), pdf});
    EXPECT_EQ(refused.exitCode, 0) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains(QStringLiteral("refused The PDF file %1 cannot be written: the PDF text module "
                                                       "%2/reportpad-pdftext.so cannot be used: the file is missing.")
                                           .arg(pdf, probe.modules)))
        << refused.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(QDir(probe.dir.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files).isEmpty());

    // The same probe where the modules are saves the file.
    const Started saved = startProbe(database.configPath(), QStringLiteral(REPORTPAD_LIBRARIES_PROBE),
                                     {QStringLiteral("--save-pdf"), pdf});
    EXPECT_FALSE(saved.output.contains(QStringLiteral("refused"))) << saved.output.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
}
