/*
 * Clears libpq's PG variables from the process, then runs one PostgreSQL server for as long as
 * GoogleTest's global environment is set up. testServer() dereferences that server, so it may be
 * called only between SetUp() and TearDown(), not from static initialisers.
 */
#include "ServerFixture.h"

#include <QProcessEnvironment>

#include <memory>

namespace {

class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // libpq reads PGHOST, PGUSER, PGPASSWORD ... of the caller; the tests say everything
        // themselves.
        const QStringList names = QProcessEnvironment::systemEnvironment().keys();
        for (const QString &name : names) {
            if (name.startsWith(QStringLiteral("PG"))) {
                qunsetenv(name.toUtf8().constData());
            }
        }
        server = std::make_unique<testsupport::PostgresServer>();
    }
    void TearDown() override { server.reset(); }

    static inline std::unique_ptr<testsupport::PostgresServer> server;
};

// Registered during static initialisation, before main() reaches RUN_ALL_TESTS(); GoogleTest owns
// and deletes the object.
[[maybe_unused]] ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

} // namespace

testsupport::PostgresServer &testServer()
{
    return *ServerEnvironment::server;
}
