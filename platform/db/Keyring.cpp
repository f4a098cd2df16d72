// libsecret's headers come first: glib names struct members `signals`, which Qt's headers
// would turn into a keyword.
#include <libsecret/secret.h>

#include "Keyring.h"

#include <QCoreApplication>

#include <memory>

namespace db {

namespace {

// The attributes' names are the ones `secret-tool` users type, so a password stored by hand
// (secret-tool store --label=... alias 报表 host db1 port 5432 user clerk) is found too: the
// schema's name is not matched.
const SecretSchema *schema()
{
    static const SecretSchema passwords = {
        "org.reportpad.Password",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"alias", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"port", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &passwords;
}

struct ErrorFree {
    void operator()(GError *error) const { g_error_free(error); }
};

// Whether `error` says that nothing answers for the Secret Service: no session bus (none to
// connect to, or none that could be launched) or no service on it. Anything else comes from a
// service that runs and refused (a locked collection, a dismissed prompt).
bool noService(const GError *error)
{
    if (error->domain == G_IO_ERROR) {
        return error->code != G_IO_ERROR_CANCELLED;
    }
    if (error->domain == G_SPAWN_ERROR) {
        return true;
    }
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_FILE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
        case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        case G_DBUS_ERROR_SPAWN_NO_MEMORY:
            return true;
        default:
            return false;
        }
    }
    return false;
}

[[noreturn]] void raise(GError *error)
{
    const std::unique_ptr<GError, ErrorFree> owned(error);
    const QString detail = QString::fromUtf8(error->message).simplified();
    if (noService(error)) {
        throw Keyring::Unavailable(
            QCoreApplication::translate("Keyring", "no keyring service runs on this desktop"), detail, true);
    }
    throw Keyring::Unavailable(QCoreApplication::translate("Keyring", "the keyring refused: %1").arg(detail), detail,
                               false);
}

// libsecret takes the attributes as a table of C strings that must outlive the call.
struct Attributes {
    explicit Attributes(const Keyring::Key &key)
        : alias(key.alias.toUtf8()), host(key.host.toUtf8()), port(key.port.toUtf8()), user(key.user.toUtf8()),
          table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(table, gpointer("alias"), alias.data());
        g_hash_table_insert(table, gpointer("host"), host.data());
        g_hash_table_insert(table, gpointer("port"), port.data());
        g_hash_table_insert(table, gpointer("user"), user.data());
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;

    QByteArray alias, host, port, user;
    GHashTable *table;
};

} // namespace

std::optional<QString> Keyring::lookup(const Key &key)
{
    const Attributes attributes(key);
    GError *error = nullptr;
    gchar *found = secret_password_lookupv_sync(schema(), attributes.table, nullptr, &error);
    if (error) {
        raise(error);
    }
    if (!found) {
        return std::nullopt;
    }
    const QString password = QString::fromUtf8(found);
    secret_password_free(found);  // wipes it before freeing
    return password;
}

void Keyring::store(const Key &key, const QString &password)
{
    const Attributes attributes(key);
    const QByteArray label =
        QCoreApplication::translate("Keyring", "reportpad: password of user %1 for alias %2")
            .arg(key.user.isEmpty() ? QStringLiteral("-") : key.user, key.alias)
            .toUtf8();
    // One kept by hand (secret-tool) carries no schema name, and the service would keep ours
    // beside it rather than in its place: whichever a lookup then found would be a guess.
    GError *error = nullptr;
    secret_password_clearv_sync(schema(), attributes.table, nullptr, &error);
    if (error) {
        raise(error);
    }
    QByteArray secret = password.toUtf8();
    secret_password_storev_sync(schema(), attributes.table, SECRET_COLLECTION_DEFAULT, label.constData(),
                                secret.constData(), nullptr, &error);
    secret.fill('\0');
    if (error) {
        raise(error);
    }
}

bool Keyring::forget(const QString &alias)
{
    QByteArray name = alias.toUtf8();
    GHashTable *table = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(table, gpointer("alias"), name.data());
    GError *error = nullptr;
    const gboolean removed = secret_password_clearv_sync(schema(), table, nullptr, &error);
    g_hash_table_unref(table);
    if (error) {
        raise(error);
    }
    return removed;
}

} // namespace db
