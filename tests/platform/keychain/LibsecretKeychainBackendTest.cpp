// The system keyring backend, inside the test run's own D-Bus session with an
// unlocked gnome-keyring (scripts/test.sh).
#include "platform/keychain/LibsecretKeychainBackend.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace mivora;

namespace {

// Looks only at the variable and tries no connection; a stale address still counts as a session.
bool haveSessionBus()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

// secret-tool stores under the generic schema, not ours: the user's own secret.
bool storeForeignSecret(const QStringList &attributes, const QByteArray &secret)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
        QStringList {QStringLiteral("store"), QStringLiteral("--label=foreign")} + attributes);
    tool.write(secret);
    // secret-tool reads the secret from standard input up to its end, so without this it would
    // wait for more until the timeout.
    tool.closeWriteChannel();
    // False as well when the tool cannot be started or takes longer than ten seconds.
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

// The outcome of the wait is not reported: a tool that cannot start gives an empty result just as
// a missing item does, so callers compare with the exact secret.
QByteArray lookupForeignSecret(const QStringList &attributes)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), QStringList {QStringLiteral("lookup")} + attributes);
    tool.waitForFinished(10000);
    return tool.readAllStandardOutput();
}

class LibsecretKeychainBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveSessionBus())
            GTEST_SKIP() << "no D-Bus session (run through scripts/test.sh)";
        // Unique per run: other tests share the keyring.
        service = QStringLiteral("tst.keychain.%1").arg(QCoreApplication::applicationPid());
    }
    // GoogleTest calls this even when SetUp skipped the test, hence the second look at the
    // session.
    void TearDown() override
    {
        if (haveSessionBus()) {
            // Done here and not at the end of the tests, because a failed ASSERT leaves a test
            // body early and its items would stay in the keyring.
            backend.removeAll(service, std::nullopt);
            backend.removeAll(service + QStringLiteral(".other"), std::nullopt);
        }
    }

    KeychainQuery query(const QString &account, std::optional<QString> group = std::nullopt) const
    {
        return {service, std::move(group), account};
    }

    LibsecretKeychainBackend backend;
    // Set in SetUp; the part after the last dot is the process id.
    QString service;
};

TEST_F(LibsecretKeychainBackendTest, SetGetReplaceRemove)
{
    EXPECT_TRUE(backend.isAvailable());
    EXPECT_EQ(backend.read(query("userHash")).status, KeychainRead::Status::notFound);
    EXPECT_FALSE(backend.remove(query("userHash")));

    // The length is given because of the NUL in the middle: taken as a C string the literal would
    // end after "a". The byte 0xff is never valid in UTF-8, so a detour through text would be
    // noticed too.
    const QByteArray binary("a\0b\xff\x01", 5);
    ASSERT_TRUE(backend.write(query("userHash"), binary));
    KeychainRead read = backend.read(query("userHash"));
    ASSERT_TRUE(read.found());
    EXPECT_EQ(read.data, binary);

    // The reference is the D-Bus object path of the stored item. It is kept to be compared after
    // the second write, where an equal path shows that the item was replaced and not deleted and
    // created anew.
    const KeychainRead reference = backend.reference(query("userHash"));
    ASSERT_TRUE(reference.found());
    EXPECT_TRUE(reference.data.startsWith("/org/freedesktop/secrets/")) << reference.data.constData();

    // A second write replaces the one item in place.
    ASSERT_TRUE(backend.write(query("userHash"), "second"));
    EXPECT_EQ(backend.read(query("userHash")).data, "second");
    EXPECT_EQ(backend.reference(query("userHash")).data, reference.data);

    EXPECT_TRUE(backend.remove(query("userHash")));
    EXPECT_EQ(backend.read(query("userHash")).status, KeychainRead::Status::notFound);
    // Removing reports whether there was something to remove, so the second call answers false.
    EXPECT_FALSE(backend.remove(query("userHash")));
}

TEST_F(LibsecretKeychainBackendTest, AccessGroupsAndServicesKeepItemsApart)
{
    ASSERT_TRUE(backend.write(query("k", QStringLiteral("group.a")), "a"));
    ASSERT_TRUE(backend.write(query("k", QStringLiteral("group.b")), "b"));
    EXPECT_EQ(backend.read(query("k", QStringLiteral("group.a"))).data, "a");
    EXPECT_EQ(backend.read(query("k", QStringLiteral("group.b"))).data, "b");
    // Without a group a query sees every group.
    EXPECT_TRUE(backend.read(query("k")).found());
    EXPECT_FALSE(backend.read({service + QStringLiteral(".other"), std::nullopt, "k"}).found());

    // Limited to one group: "k" exists in both, and only the item in group.a may go.
    EXPECT_TRUE(backend.removeAll(service, QStringLiteral("group.a")));
    EXPECT_FALSE(backend.read(query("k", QStringLiteral("group.a"))).found());
    EXPECT_EQ(backend.read(query("k", QStringLiteral("group.b"))).data, "b");
}

TEST_F(LibsecretKeychainBackendTest, RemoveAllTouchesOnlyOurSchemaAndService)
{
    const QString other = service + QStringLiteral(".other");
    ASSERT_TRUE(backend.write(query("one"), "1"));
    ASSERT_TRUE(backend.write(query("two"), "2"));
    ASSERT_TRUE(backend.write({other, std::nullopt, "one"}, "other"));
    // The user's own secret carrying the very same attribute names and values
    // (one more attribute, or the keyring would take it for a replacement of ours).
    const QStringList foreign {QStringLiteral("service"), service, QStringLiteral("account"),
        QStringLiteral("one"), QStringLiteral("origin"), QStringLiteral("user")};
    ASSERT_TRUE(storeForeignSecret(foreign, "users-own"));
    ASSERT_EQ(lookupForeignSecret(foreign), "users-own");
    // Both items match on service and account "one", yet ours must be the one found.
    EXPECT_EQ(backend.read(query("one")).data, "1");

    EXPECT_TRUE(backend.removeAll(service, std::nullopt));
    EXPECT_FALSE(backend.read(query("one")).found());
    EXPECT_FALSE(backend.read(query("two")).found());
    EXPECT_EQ(backend.read({other, std::nullopt, "one"}).data, "other");
    EXPECT_EQ(lookupForeignSecret(foreign), "users-own");
    // Nothing of this service is left, so the answer is false although the foreign secret still
    // carries its name.
    EXPECT_FALSE(backend.removeAll(service, std::nullopt));

    // Clean up the foreign item with the tool that made it.
    QProcess::execute(QStringLiteral("secret-tool"), QStringList {QStringLiteral("clear")} + foreign);
}

TEST_F(LibsecretKeychainBackendTest, KeysWithNulAddressNothing)
{
    // The part before the NUL is a valid account with an item of its own. Code that handed the
    // longer key on as a C string would stop at "user" and read, overwrite or remove that item,
    // which the last check would show.
    const QString cut = QStringLiteral("user");
    const QString withNul = cut + QChar(u'\0') + QStringLiteral("Hash");
    ASSERT_TRUE(backend.write(query(cut), "cut"));
    EXPECT_FALSE(backend.write(query(withNul), "x"));
    EXPECT_FALSE(backend.read(query(withNul)).found());
    EXPECT_FALSE(backend.remove(query(withNul)));
    EXPECT_EQ(backend.read(query(cut)).data, "cut");
}

} // namespace
