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
    // service refuses; the message says which in one sentence.
    class Unavailable : public EDatabaseError {
    public:
        using EDatabaseError::EDatabaseError;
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
