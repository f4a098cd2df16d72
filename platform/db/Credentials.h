#pragma once

#include "Keyring.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace db {

// What the program asks the user when a server wants a password that neither ~/.pgpass nor the
// keyring holds.
struct PasswordRequest {
    QString alias;
    QString host;  // as libpq resolved them: a socket's host is its folder
    QString port;
    QString user;
    bool refused = false;    // the password given last (typed, or from the keyring) was refused
    QString keyringProblem;  // why nothing can be remembered; empty when a keyring service answers
    QString passFileProblem; // a password file libpq ignores, and how to fix it; usually empty
};

// The user's answer; `remember` keeps the password in the keyring once the server took it.
struct PasswordAnswer {
    QString password;
    bool remember = false;
};

// Where the passwords of server aliases come from, besides libpq's own ~/.pgpass: the keyring,
// the passwords typed in this session, and the user, asked through a prompt the program
// installs (a dialog; a test's answers). Owned by the Session; without a prompt nobody is asked.
// No password is ever logged or written anywhere but the keyring.
class Credentials {
public:
    using Prompt = std::function<std::optional<PasswordAnswer>(const PasswordRequest &)>;
    // How often the user is asked for one connection before the server's refusal stands.
    static constexpr int maxAsks = 3;

    void setPrompt(Prompt prompt) { m_prompt = std::move(prompt); }

    // The password typed earlier in this session for `key`, else the keyring's; nullopt when
    // neither has one. A keyring that does not answer is noted for keyringProblem().
    std::optional<QString> known(const Keyring::Key &key);
    // Asks the user; nullopt when there is no prompt or the user cancelled.
    std::optional<PasswordAnswer> ask(const PasswordRequest &request) const;
    // A password the server took: kept for this session, and in the keyring when `remember`.
    void accepted(const Keyring::Key &key, const QString &password, bool remember);
    // Why the keyring did not answer when last asked; empty when it did (or was not asked).
    const QString &keyringProblem() const { return m_keyringProblem; }

    // The password file libpq reads (PGPASSFILE, else ~/.pgpass) when it ignores it because
    // other users may read it: a sentence naming the file and the chmod that fixes it, without
    // its capital; empty otherwise.
    static QString passFileProblem();

private:
    static QString keyOf(const Keyring::Key &key);
    // Notes why the keyring did not answer, and writes the library's own words to stderr once.
    void noteKeyringProblem(const Keyring::Unavailable &error);

    Prompt m_prompt;
    QHash<QString, QString> m_typed;  // this session's passwords, by keyOf()
    QString m_keyringProblem;
    QString m_detailWritten;  // the library's words last written to stderr
};

} // namespace db
