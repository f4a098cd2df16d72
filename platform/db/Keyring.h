#pragma once

#include "EDatabaseError.h"

#include <QString>

#include <optional>

namespace db {

// The desktop's keyring, reached through the Secret Service interface on the session bus
// (libsecret), so that GNOME Keyring, KWallet and any other service that speaks it will do.
// Only passwords of server aliases live there; the alias configuration never holds one.
//
// A password is kept under the alias and the server and user it was given for, so a password
// is only ever sent to the server it was stored for, even after the alias is pointed elsewhere.
class Keyring {
public:
    struct Key {
        QString alias;
        QString host;  // as the alias gives them; empty when left to libpq
        QString port;
        QString user;
    };

    // Raised when no keyring service answers (a bare X session, no session bus) or the
    // service refuses; the message says which in one sentence of the user's language. Where no
    // service runs, the library's own words (English, about D-Bus) tell the user nothing the
    // sentence does not, so they stay out of it and are kept as detail() for stderr; a refusal
    // by a running service names its reason in the message.
    class Unavailable : public EDatabaseError {
    public:
        Unavailable(QString message, QString detail, bool noService)
            : EDatabaseError(std::move(message)), m_detail(std::move(detail)), m_noService(noService)
        {
        }
        const QString &detail() const { return m_detail; }
        bool noService() const { return m_noService; }

    private:
        QString m_detail;
        bool m_noService;
    };

    // The password kept under `key`; nullopt when there is none. Raises Unavailable.
    static std::optional<QString> lookup(const Key &key);
    // Keeps `password` under `key` in the default collection, in place of one kept before.
    // Raises Unavailable.
    static void store(const Key &key, const QString &password);
    // Removes every password kept for alias `alias`, whatever its server; false when there was
    // none. Raises Unavailable.
    static bool forget(const QString &alias);
};

} // namespace db
