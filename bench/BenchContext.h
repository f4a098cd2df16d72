#pragma once

#include "BenchDatabase.h"
#include "RecordingDialogs.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>

namespace bench {

// What the benchmarks share in one run: the dialogs that answer every box, the databases made
// so far (kept until the run ends, since a million rows take seconds to write), the one fixture
// in use (a program's windows: only one application object may exist at a time, so taking
// another fixture destroys the previous one), and the paths of the helper programs.
class BenchContext {
public:
    BenchContext(testsupport::RecordingDialogs &dialogs, QString startupDriver, QString emptyWindow)
        : m_dialogs(dialogs), m_startupDriver(std::move(startupDriver)), m_emptyWindow(std::move(emptyWindow))
    {
    }

    testsupport::RecordingDialogs &dialogs() { return m_dialogs; }
    const QString &startupDriver() const { return m_startupDriver; }
    const QString &emptyWindow() const { return m_emptyWindow; }
    // Where the sample report's PDF is copied for a look after the run; empty for nowhere.
    const QString &pdfCopy() const { return m_pdfCopy; }
    void setPdfCopy(const QString &path) { m_pdfCopy = path; }

    // A database of `rows` generated rows, made on first use.
    const BenchDatabase &database(qint64 rows)
    {
        std::unique_ptr<BenchDatabase> &slot = m_databases[rows];
        if (!slot) {
            slot = std::make_unique<BenchDatabase>(rows);
        }
        return *slot;
    }

    // The fixture called `key`, made by `make` unless it is the one in use.
    template <class T>
    T &fixture(const std::string &key, const std::function<std::unique_ptr<T>()> &make)
    {
        if (m_fixtureKey != key || !m_fixture) {
            dropFixture();
            std::shared_ptr<T> made = make();
            m_fixture = made;
            m_fixtureKey = key;
            return *made;
        }
        return *std::static_pointer_cast<T>(m_fixture);
    }

    void dropFixture()
    {
        m_fixture.reset();
        m_fixtureKey.clear();
    }

    // Everything, before the application object of the run goes.
    void clear()
    {
        dropFixture();
        m_databases.clear();
    }

private:
    testsupport::RecordingDialogs &m_dialogs;
    QString m_startupDriver;
    QString m_emptyWindow;
    QString m_pdfCopy;
    std::map<qint64, std::unique_ptr<BenchDatabase>> m_databases;
    std::shared_ptr<void> m_fixture;
    std::string m_fixtureKey;
};

// Runs a benchmark's body; an error of the program (raised, or shown in a box) fails the
// benchmark with its message instead of ending the run.
template <class F>
void runGuarded(benchmark::State &state, BenchContext &context, F &&body)
{
    std::string failure;
    try {
        body();
    } catch (const std::exception &error) {
        failure = error.what();
    }
    const QString boxes = context.dialogs().takeErrors();
    if (failure.empty() && !boxes.isEmpty()) {
        failure = boxes.toStdString();
    }
    if (!failure.empty()) {
        context.dropFixture();
        state.SkipWithError(failure.c_str());
    }
}

// Fails the benchmark's run with `message` unless `condition` holds (for checks of what was
// measured: a benchmark that measured the wrong thing must not report a figure).
inline void require(bool condition, const QString &message)
{
    if (!condition) {
        throw std::runtime_error(message.toStdString());
    }
}

// "<family>/<number>", the name of one benchmark of a family.
inline std::string benchName(const char *family, qint64 number)
{
    return QStringLiteral("%1/%2").arg(QLatin1String(family)).arg(number).toStdString();
}

void registerPreviewBenchmarks(BenchContext &context);
void registerBrowseBenchmarks(BenchContext &context);
void registerPostBenchmarks(BenchContext &context);
void registerStartupBenchmarks(BenchContext &context);
void registerPdfBenchmarks(BenchContext &context);
void registerPlacementBenchmarks(BenchContext &context);
void registerServerBenchmarks(BenchContext &context);
// Stops the server the server benchmarks started, if any.
void stopServerBenchmarks();

} // namespace bench
