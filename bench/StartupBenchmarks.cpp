// Goal 3: start-up to the main window shown and painted, on the sample database, against a bare
// Qt program showing one empty window of the same size. Both run as child processes: the time
// is from just before the spawn to the moment the child reports its first paint finished.
#include "BenchContext.h"

#include <QFile>

#include <chrono>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {

namespace {

// Runs `program` and returns the seconds from its spawn to its "shown <ns>" line. Raises
// std::runtime_error naming the program when it fails or reports nothing.
double secondsToFirstPaint(const QString &program)
{
    const QByteArray path = QFile::encodeName(program);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe for " + path.toStdString());
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    char *argv[] = {const_cast<char *>(path.constData()), nullptr};

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        throw std::runtime_error("cannot start " + path.toStdString());
    }
    std::string output;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, std::size_t(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(path.toStdString() + " failed (status " + std::to_string(status) + "): " + output);
    }
    const std::size_t at = output.find("shown ");
    if (at == std::string::npos) {
        throw std::runtime_error(path.toStdString() + " reported no paint: " + output);
    }
    const long long shownNs = std::stoll(output.substr(at + 6));
    const long long startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    return double(shownNs - startNs) / 1e9;
}

// The program finds its alias configuration the usual way: $REPORTPAD_DB_CONFIG.
class SampleConfiguration {
public:
    SampleConfiguration() : database(LayoutTable::sampleRows())
    {
        qputenv("REPORTPAD_DB_CONFIG", QFile::encodeName(database.configPath()));
    }
    ~SampleConfiguration() { qunsetenv("REPORTPAD_DB_CONFIG"); }
    BenchDatabase database;
};

void startup(benchmark::State &state, BenchContext &context, bool program)
{
    runGuarded(state, context, [&] {
        context.fixture<SampleConfiguration>("startup", [] { return std::make_unique<SampleConfiguration>(); });
        const QString &executable = program ? context.startupDriver() : context.emptyWindow();
        secondsToFirstPaint(executable);
        for (auto _ : state) {
            state.SetIterationTime(secondsToFirstPaint(executable));
        }
    });
}

} // namespace

void registerStartupBenchmarks(BenchContext &context)
{
    // Each child is spawned once untimed first, so both start with warm file caches.
    benchmark::RegisterBenchmark("startup_floor_empty_window",
                                 [&context](benchmark::State &state) { startup(state, context, false); })
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
    benchmark::RegisterBenchmark("startup_program",
                                 [&context](benchmark::State &state) { startup(state, context, true); })
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
}

} // namespace bench
