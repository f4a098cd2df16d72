// Passwords of server aliases in the desktop's keyring: this program runs on a private session
// bus with GNOME Keyring's Secret Service of its own (with-keyring.sh). What the program keeps
// there is read, and what it should find is put there, by secret-tool, another client of the
// same service.

#include "Credentials.h"
#include "PgConnection.h"
#include "PgError.h"
#include "ServerFixture.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

const QString alias = QStringLiteral("layouts");
const QString right = QStringLiteral("Right-Horse-7");
const QString wrong = QStringLiteral("Wrong-Horse-1");

db::ServerSettings clerk()
{
    return testServer().settings(QStringLiteral("clerk"));
}

struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

Ran run(const QString &program, const QStringList &arguments, const QByteArray &input = {},
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    Ran result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QStringList attributesOf(const db::ServerSettings &settings)
{
    return {QStringLiteral("alias"), alias, QStringLiteral("host"), settings.host, QStringLiteral("port"),
            settings.port, QStringLiteral("user"), settings.user};
}

// What the keyring holds for the clerk's alias, as secret-tool reads it; empty when nothing.
QString keptInKeyring()
{
    return run(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + attributesOf(clerk())).out;
}

void keepInKeyring(const QString &password)
{
    const Ran stored = run(QStringLiteral("secret-tool"),
                           QStringList{QStringLiteral("store"), QStringLiteral("--label=kept by hand")}
                               + attributesOf(clerk()),
                           password.toUtf8());
    ASSERT_EQ(stored.exitCode, 0) << stored.err.toStdString();
}

class KeyringTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db::PgConnection owner(alias, testServer().settings());
        owner.exec(QStringLiteral("DROP ROLE IF EXISTS clerk"));
        // A role's password cannot be a bound value; the literal is the test's own.
        owner.exec(QStringLiteral("CREATE ROLE clerk LOGIN PASSWORD 'Right-Horse-7'"));
    }
    void SetUp() override
    {
        qputenv("PGPASSFILE", QFile::encodeName(m_noFile.filePath(QStringLiteral("none"))));
        run(QStringLiteral("secret-tool"), {QStringLiteral("clear"), QStringLiteral("alias"), alias});
    }
    void TearDown() override { qunsetenv("PGPASSFILE"); }

    QTemporaryDir m_noFile;
};

struct PasswordCase {
    const char *name;
    QString inKeyring;                     // put there beforehand; empty: nothing
    std::deque<db::PasswordAnswer> typed;  // the user's answers, in order
    int asks;                              // how often the user is asked
    bool firstAskSaysRefused;              // the first question says the last password was refused
    QString error;                         // part of the refusal; empty: it connects
    QString keptAfter;                     // what the keyring holds afterwards
};

void PrintTo(const PasswordCase &c, std::ostream *os)
{
    *os << c.name;
}

class Passwords : public KeyringTest, public ::testing::WithParamInterface<PasswordCase> {
};

TEST_P(Passwords, ComeFromTheKeyringOrTheUser)
{
    const PasswordCase &c = GetParam();
    if (!c.inKeyring.isEmpty()) {
        keepInKeyring(c.inKeyring);
    }
    std::deque<db::PasswordAnswer> answers = c.typed;
    QList<db::PasswordRequest> asked;
    db::Credentials credentials;
    credentials.setPrompt([&](const db::PasswordRequest &request) -> std::optional<db::PasswordAnswer> {
        asked.append(request);
        if (answers.empty()) {
            return std::nullopt;
        }
        const db::PasswordAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    });

    QString error;
    try {
        db::PgConnection connection(alias, clerk(), &credentials);
        EXPECT_EQ(connection.exec(QStringLiteral("SELECT current_user")).text(0, 0), QStringLiteral("clerk"));
        // Once taken, the password serves the session's next connection without a question.
        db::PgConnection again(alias, clerk(), &credentials);
    } catch (const db::PgError &refusal) {
        error = refusal.message();
    }

    ASSERT_EQ(asked.size(), c.asks);
    for (int i = 0; i < asked.size(); ++i) {
        const db::PasswordRequest &request = asked.at(i);
        EXPECT_EQ(request.alias, alias);
        EXPECT_EQ(request.user, QStringLiteral("clerk"));
        EXPECT_EQ(request.host, testServer().socketFolder());
        EXPECT_EQ(request.port, QStringLiteral("5432"));
        EXPECT_EQ(request.refused, i > 0 || c.firstAskSaysRefused) << "question " << i;
        EXPECT_EQ(request.keyringProblem, QString()) << "a keyring runs here";
    }
    if (c.error.isEmpty()) {
        EXPECT_EQ(error, QString());
    } else {
        EXPECT_TRUE(error.startsWith(QStringLiteral("The PostgreSQL server of alias 'layouts' at host ")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
    }
    EXPECT_FALSE(error.contains(QStringLiteral("Horse"))) << error.toStdString();
    EXPECT_EQ(keptInKeyring(), c.keptAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Keyring, Passwords,
    ::testing::Values(
        PasswordCase{"AskedOnceAndRemembered", {}, {{right, true}}, 1, false, {}, right},
        PasswordCase{"AskedOnceForThisSessionOnly", {}, {{right, false}}, 1, false, {}, {}},
        PasswordCase{"TheKeyringsPasswordAsksNothing", right, {}, 0, false, {}, right},
        // A password the server no longer takes is asked for, and the new one replaces it.
        PasswordCase{"AStaleKeyringPasswordIsAskedAgain", wrong, {{right, true}}, 1, true, {}, right},
        PasswordCase{"AWrongAnswerIsAskedAgain", {}, {{wrong, true}, {right, true}}, 2, false, {}, right},
        // Three wrong answers and the server's refusal stands; the fourth is never asked for.
        PasswordCase{"ThreeWrongAnswersEndInTheRefusal",
                     {},
                     {{wrong, true}, {wrong, true}, {wrong, true}, {right, true}},
                     3,
                     false,
                     QStringLiteral("refused user 'clerk': the password is wrong or there is no such user"),
                     {}},
        PasswordCase{"CancelledEndsInNoPasswordFound",
                     {},
                     {},
                     1,
                     false,
                     QStringLiteral("asks for a password for user 'clerk', and none was found"),
                     {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The tool keeps a password read from standard input, never from its command line, and forgets
// it again; what it keeps is what secret-tool finds and what the connection then uses.
TEST_F(KeyringTest, TheToolKeepsAndForgetsThePassword)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("databases.ini"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const db::ServerSettings s = clerk();
        file.write(QStringLiteral("[layouts]\ndriver=postgresql\nhost=%1\nport=%2\ndbname=%3\nuser=%4\n")
                       .arg(s.host, s.port, s.dbname, s.user)
                       .toUtf8());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("REPORTPAD_DB_CONFIG"), config);

    const Ran kept = run(QStringLiteral(REPORTPAD_DB_TOOL), {QStringLiteral("password"), alias},
                         right.toUtf8() + "\n", environment);
    EXPECT_EQ(kept.exitCode, 0) << kept.err.toStdString();
    EXPECT_EQ(kept.out, QStringLiteral("The keyring keeps the password of alias 'layouts' now.\n"));
    EXPECT_FALSE((kept.out + kept.err).contains(right));
    EXPECT_EQ(keptInKeyring(), right);
    db::Credentials nobodyAsked;
    EXPECT_NO_THROW(db::PgConnection(alias, clerk(), &nobodyAsked));

    const Ran forgotten = run(QStringLiteral(REPORTPAD_DB_TOOL), {QStringLiteral("password"),
                                                                  QStringLiteral("--forget"), alias},
                              {}, environment);
    EXPECT_EQ(forgotten.exitCode, 0) << forgotten.err.toStdString();
    EXPECT_EQ(forgotten.out, QStringLiteral("The keyring's passwords of alias 'layouts' are removed.\n"));
    EXPECT_EQ(keptInKeyring(), QString());

    const Ran nothing = run(QStringLiteral(REPORTPAD_DB_TOOL), {QStringLiteral("password"), alias}, "\n",
                            environment);
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_EQ(nothing.err, QStringLiteral("reportpad-db: no password given; nothing was kept\n"));
}

} // namespace
