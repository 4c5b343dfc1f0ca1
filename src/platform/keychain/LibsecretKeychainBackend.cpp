/*
 * Stores each secret as a libsecret item whose attributes carry service, account and access group.
 * An operation first refuses texts that hold a NUL, then takes the mutex, gets a service
 * reference, builds the attribute table and runs a Search, which sorts the matches into unlocked
 * and locked ones. Reads, updates and deletions work on the unlocked items; locked ones only
 * influence the answer when no unlocked item served. GLib objects and errors are held in
 * unique_ptr types with matching deleters, so early returns release them.
 */
#include "platform/keychain/LibsecretKeychainBackend.h"

#include "core/LoggingCategories.h"

// GLib headers use "signals" as an identifier.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <memory>
#include <vector>

namespace mivora {
namespace {

// Stored with each new item and compared in isOurs(); after a change of this name, items stored
// earlier would no longer be found.
constexpr const char *schemaName = "chat.mivora.sdk.Keychain";

// The attribute names must stay the same as the keys that attributes() inserts. The entry with a
// null name ends the list.
const SecretSchema *schema()
{
    static const SecretSchema value = {
        schemaName,
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"accessGroup", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &value;
}

// unique_ptr skips its deleter for a null pointer, so the GLib free functions below are not called
// with null.
struct GErrorDeleter
{
    void operator()(GError *error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct ObjectDeleter
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template<class T> using ObjectPtr = std::unique_ptr<T, ObjectDeleter>;

struct ValueDeleter
{
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueDeleter>;

struct HashDeleter
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
using HashPtr = std::unique_ptr<GHashTable, HashDeleter>;

// The flag is shared by all callers, so the process logs this warning a single time, even if the
// connection fails again later for another reason.
void warnOnce(const char *what, const GError *error)
{
    static std::once_flag flag;
    std::call_once(flag, [&] {
        qCWarning(lcKeychain) << what << (error ? error->message : "unknown error")
                              << "- keychain items are neither read nor stored";
    });
}

// Attributes are passed on as C strings, which end at the first NUL. Without this check "a\0b"
// would address the item of "a".
bool isClean(const QString &text)
{
    return !text.contains(QChar(u'\0'));
}

bool isClean(const KeychainQuery &query)
{
    return isClean(query.service) && isClean(query.account)
        && (!query.accessGroup || isClean(*query.accessGroup));
}

// The process's connection to the secret service, or null when there is none.
SecretService *service()
{
    // GLib expects an error location to hold null before the call, hence the initialisation before
    // each use.
    GError *raw = nullptr;
    // libsecret keeps one shared proxy; this returns a new reference to it.
    SecretService *result = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
    ErrorPtr error(raw);
    if (!result)
        warnOnce("secret service unavailable:", error.get());
    // The caller owns the returned reference and has to release it; the callers wrap it in an
    // ObjectPtr at once.
    return result;
}

// Builds the table used both to search and to create. A null account or an absent group leaves its
// attribute out, so a search then matches any value of it, and a new item is created without it.
HashPtr attributes(const QString &service, const std::optional<QString> &accessGroup, const QString *account)
{
    // Keys are string literals and are not freed; values are copies freed with g_free, as the
    // toUtf8() temporaries end with their statement.
    GHashTable *table = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free);
    g_hash_table_insert(table, const_cast<char *>("service"), g_strdup(service.toUtf8().constData()));
    if (account)
        g_hash_table_insert(table, const_cast<char *>("account"), g_strdup(account->toUtf8().constData()));
    if (accessGroup)
        g_hash_table_insert(
            table, const_cast<char *>("accessGroup"), g_strdup(accessGroup->toUtf8().constData()));
    return HashPtr(table);
}

bool isOurs(SecretItem *item)
{
    // The name is a newly allocated string, so it is freed here after the comparison.
    gchar *name = secret_item_get_schema_name(item);
    const bool ours = name && qstrcmp(name, schemaName) == 0;
    g_free(name);
    return ours;
}

// Matching items of our schema only (a search by attributes alone would also
// find the user's own secrets that happen to carry the same attribute names).
// Locked items come without a secret.
class Search
{
public:
    Search(SecretService *secrets, GHashTable *attributes, bool loadSecrets)
    {
        // Without SECRET_SEARCH_ALL libsecret would return a single match. The unlock flag is left
        // out on purpose of the rule against prompts: locked items come back locked.
        const int flags = SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
        GError *raw = nullptr;
        GList *found = secret_service_search_sync(
            secrets, schema(), attributes, SecretSearchFlags(flags), nullptr, &raw);
        ErrorPtr error(raw);
        if (error)
            qCWarning(lcKeychain) << "keychain search failed:" << error->message;
        for (GList *node = found; node; node = node->next) {
            auto *item = static_cast<SecretItem *>(node->data);
            if (!isOurs(item))
                continue;
            (secret_item_get_locked(item) ? m_locked : m_unlocked).push_back(ObjectPtr<SecretItem>(item));
            // Ownership has moved to the vector. Clearing the node keeps the cleanup below from
            // releasing the item a second time; items of other schemas stay in the list and are
            // released there.
            node->data = nullptr;
        }
        g_list_free_full(found, [](gpointer item) {
            if (item)
                g_object_unref(item);
        });
    }

    const std::vector<ObjectPtr<SecretItem>> &unlocked() const { return m_unlocked; }
    bool anyLocked() const { return !m_locked.empty(); }

    // Deletes every unlocked item found; whether any was deleted.
    bool deleteAll() const
    {
        bool deleted = false;
        for (const auto &item : m_unlocked) {
            GError *raw = nullptr;
            const bool done = secret_item_delete_sync(item.get(), nullptr, &raw);
            ErrorPtr error(raw);
            if (!done && error)
                qCWarning(lcKeychain) << "keychain delete failed:" << error->message;
            // One failed deletion does not stop the others; a single success is enough for true.
            deleted = deleted || done;
        }
        return deleted;
    }

private:
    std::vector<ObjectPtr<SecretItem>> m_unlocked;
    std::vector<ObjectPtr<SecretItem>> m_locked;
};

} // namespace

bool LibsecretKeychainBackend::isAvailable()
{
    std::lock_guard lock(m_mutex);
    // The temporary ObjectPtr releases the reference as soon as the comparison is done.
    return ObjectPtr<SecretService>(service()) != nullptr;
}

KeychainRead LibsecretKeychainBackend::read(const KeychainQuery &query)
{
    // No item can be stored under such a text, since write() refuses it too, so the answer is "not
    // found" rather than "unavailable".
    if (!isClean(query))
        return {};
    std::lock_guard lock(m_mutex);
    ObjectPtr<SecretService> secrets(service());
    if (!secrets)
        return {KeychainRead::Status::unavailable, {}};
    HashPtr attrs = attributes(query.service, query.accessGroup, &query.account);
    const Search search(secrets.get(), attrs.get(), true);
    for (const auto &item : search.unlocked()) {
        ValuePtr value(secret_item_get_secret(item.get()));
        // An item can come without a loaded secret; the next match may still have one.
        if (!value)
            continue;
        gsize length = 0;
        const gchar *bytes = secret_value_get(value.get(), &length);
        // The bytes belong to the SecretValue and are copied before it is released. The explicit
        // length keeps NUL bytes inside the secret.
        return {KeychainRead::Status::found, QByteArray(bytes, qsizetype(length))};
    }
    // A locked match might hold the value, so absence cannot be claimed; a cache in front would
    // otherwise remember the item as missing.
    return {search.anyLocked() ? KeychainRead::Status::unavailable : KeychainRead::Status::notFound, {}};
}

KeychainRead LibsecretKeychainBackend::reference(const KeychainQuery &query)
{
    if (!isClean(query))
        return {};
    std::lock_guard lock(m_mutex);
    ObjectPtr<SecretService> secrets(service());
    if (!secrets)
        return {KeychainRead::Status::unavailable, {}};
    HashPtr attrs = attributes(query.service, query.accessGroup, &query.account);
    // The object path is enough here, so no secret is loaded.
    const Search search(secrets.get(), attrs.get(), false);
    if (!search.unlocked().empty()) {
        const char *path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(search.unlocked().front().get()));
        // The path string belongs to the proxy, which goes away with the search, so it is copied.
        return {KeychainRead::Status::found, QByteArray(path)};
    }
    return {search.anyLocked() ? KeychainRead::Status::unavailable : KeychainRead::Status::notFound, {}};
}

bool LibsecretKeychainBackend::write(const KeychainQuery &query, const QByteArray &value)
{
    if (!isClean(query))
        return false;
    std::lock_guard lock(m_mutex);
    ObjectPtr<SecretService> secrets(service());
    if (!secrets)
        return false;
    // The size is passed explicitly, so the value may be binary and contain NUL bytes.
    ValuePtr secret(secret_value_new(value.constData(), value.size(), "application/octet-stream"));
    HashPtr attrs = attributes(query.service, query.accessGroup, &query.account);

    const Search search(secrets.get(), attrs.get(), false);
    if (!search.unlocked().empty()) {
        GError *raw = nullptr;
        // Only the secret changes. With an absent group in the query, the updated item may belong
        // to any group and keeps it.
        const bool done
            = secret_item_set_secret_sync(search.unlocked().front().get(), secret.get(), nullptr, &raw);
        ErrorPtr error(raw);
        if (!done && error)
            qCWarning(lcKeychain) << "keychain update failed:" << error->message;
        return done;
    }
    if (search.anyLocked())
        return false; // an item exists but cannot be replaced without unlocking

    GError *raw = nullptr;
    ObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        secrets.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
    ErrorPtr error(raw);
    // No default collection, or a locked one: creating or unlocking would prompt.
    if (!collection || secret_collection_get_locked(collection.get()))
        return false;
    // The label is for people browsing the keyring; searches here go by attributes. Service "sync"
    // and account "alice" give "sync: alice".
    const QByteArray label = (query.service + QStringLiteral(": ") + query.account).toUtf8();
    // The earlier error, if any, is owned by the ErrorPtr, so raw is cleared before it is used
    // again.
    raw = nullptr;
    ObjectPtr<SecretItem> created(secret_item_create_sync(collection.get(), schema(), attrs.get(),
        label.constData(), secret.get(), SECRET_ITEM_CREATE_NONE, nullptr, &raw));
    error.reset(raw);
    if (!created && error)
        qCWarning(lcKeychain) << "keychain add failed:" << error->message;
    return bool(created);
}

bool LibsecretKeychainBackend::remove(const KeychainQuery &query)
{
    if (!isClean(query))
        return false;
    std::lock_guard lock(m_mutex);
    ObjectPtr<SecretService> secrets(service());
    if (!secrets)
        return false;
    HashPtr attrs = attributes(query.service, query.accessGroup, &query.account);
    return Search(secrets.get(), attrs.get(), false).deleteAll();
}

bool LibsecretKeychainBackend::removeAll(const QString &service, const std::optional<QString> &accessGroup)
{
    if (!isClean(service) || (accessGroup && !isClean(*accessGroup)))
        return false;
    std::lock_guard lock(m_mutex);
    // The parameter hides the function of the same name, hence the qualified call.
    ObjectPtr<SecretService> secrets(mivora::service());
    if (!secrets)
        return false;
    // Without an account the search covers all accounts of the service.
    HashPtr attrs = attributes(service, accessGroup, nullptr);
    return Search(secrets.get(), attrs.get(), false).deleteAll();
}

} // namespace mivora
