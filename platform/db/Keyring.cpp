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

[[noreturn]] void raise(GError *error)
{
    const std::unique_ptr<GError, ErrorFree> owned(error);
    throw Keyring::Unavailable(
        QCoreApplication::translate("Keyring", "no keyring service answers on this desktop (%1)")
            .arg(QString::fromUtf8(error->message).simplified()));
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
