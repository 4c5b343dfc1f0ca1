/*
 * Tests KeychainWrapper on an in-memory backend handed to it directly, then KeychainService as a
 * layer over a wrapper. Reads have to tell a missing item, a number and a text apart, and removals
 * must stay within the wrapper's service and group. Several wrappers share one backend to show
 * where those limits lie; the process-wide backend is set only around the wipe, which is passed no
 * backend of its own.
 */
#include "persistence/KeychainWrapper.h"
#include "persistence/KeychainService.h"
#include "platform/keychain/InMemoryKeychainBackend.h"

#include <gtest/gtest.h>

using namespace mivora;

namespace {

class KeychainWrapperTest : public ::testing::Test
{
protected:
    std::shared_ptr<InMemoryKeychainBackend> backend = std::make_shared<InMemoryKeychainBackend>();
    // Declared after the backend because members are initialised in declaration order and this one
    // takes it.
    KeychainWrapper wrapper {"svc", std::nullopt, backend};
};

TEST_F(KeychainWrapperTest, KeyNeverWrittenIsAbsentEverywhere)
{
    EXPECT_FALSE(wrapper.data("k"));
    EXPECT_FALSE(wrapper.dataRef("k"));
    EXPECT_FALSE(wrapper.string("k"));
    EXPECT_FALSE(wrapper.integer("k"));
    EXPECT_FALSE(wrapper.double_("k"));
    EXPECT_FALSE(wrapper.float_("k"));
    EXPECT_FALSE(wrapper.bool_("k"));
    EXPECT_FALSE(wrapper.number("k"));
    EXPECT_FALSE(wrapper.hasValue("k"));
    EXPECT_FALSE(wrapper.removeObject("k"));
}

TEST_F(KeychainWrapperTest, NumbersAndTextAreNeverConfused)
{
    // A flag is kept as a number: true reads back as 1, and further down the integer -7 reads as
    // true. The text 42, in contrast, is not parsed into a number.
    ASSERT_TRUE(wrapper.set(true, "flag"));
    EXPECT_EQ(wrapper.bool_("flag"), true);
    EXPECT_EQ(wrapper.integer("flag"), 1);
    EXPECT_NE(wrapper.string("flag"), QStringLiteral("true"));
    EXPECT_NE(wrapper.string("flag"), QStringLiteral("1"));

    ASSERT_TRUE(wrapper.set(QStringLiteral("42"), "text"));
    EXPECT_EQ(wrapper.string("text"), QStringLiteral("42"));
    EXPECT_FALSE(wrapper.integer("text"));
    EXPECT_FALSE(wrapper.bool_("text"));

    ASSERT_TRUE(wrapper.set(qint64(-7), "int"));
    EXPECT_EQ(wrapper.integer("int"), -7);
    EXPECT_EQ(wrapper.double_("int"), -7.0);
    EXPECT_EQ(wrapper.bool_("int"), true);

    ASSERT_TRUE(wrapper.set(2.75, "double"));
    EXPECT_EQ(wrapper.double_("double"), 2.75);
    // The fraction is dropped, not rounded: 2.75 gives 2.
    EXPECT_EQ(wrapper.integer("double"), 2);
    ASSERT_TRUE(wrapper.set(1.5f, "float"));
    EXPECT_EQ(wrapper.float_("float"), 1.5f);

    // Bytes that are no UTF-8 text.
    ASSERT_TRUE(wrapper.set(QByteArray("\xff\xfe", 2), "raw"));
    EXPECT_EQ(wrapper.data("raw"), QByteArray("\xff\xfe", 2));
    EXPECT_FALSE(wrapper.string("raw"));
}

TEST_F(KeychainWrapperTest, NumberItemsAreNeverReadAsText)
{
    ASSERT_TRUE(wrapper.set(true, "bool"));
    ASSERT_TRUE(wrapper.set(false, "false"));
    ASSERT_TRUE(wrapper.set(qint64(0), "zero"));
    // The value 2^40 needs more than 32 bits, and the cast comes before the shift because shifting
    // a 32-bit int that far is undefined.
    ASSERT_TRUE(wrapper.set(qint64(1) << 40, "large"));
    ASSERT_TRUE(wrapper.set(0.5f, "float"));
    ASSERT_TRUE(wrapper.set(-2.25, "double"));
    for (const char *key : {"bool", "false", "zero", "large", "float", "double"}) {
        // This asks whether a number is stored, not whether it is true, so false and 0 must pass
        // here too.
        EXPECT_TRUE(wrapper.number(key)) << key;
        EXPECT_FALSE(wrapper.string(key)) << key;
    }
}

TEST_F(KeychainWrapperTest, SecondWriteReplaces)
{
    ASSERT_TRUE(wrapper.set("first", "k"));
    const auto reference = wrapper.dataRef("k");
    ASSERT_TRUE(wrapper.set("second", "k"));
    EXPECT_EQ(wrapper.string("k"), QStringLiteral("second"));
    EXPECT_EQ(wrapper.dataRef("k"), reference);
    EXPECT_EQ(backend->items().size(), 1);
}

TEST_F(KeychainWrapperTest, KeysThatWouldBeAlteredAddressNoItem)
{
    // Neither key has a faithful form as stored text: a NUL would end a C string at "user", and a
    // lone surrogate has no UTF-8 encoding. Refusing them keeps two different keys from ending up
    // on one item.
    const QString nul = QStringLiteral("user") + QChar(u'\0');
    const QString loneSurrogate = QStringLiteral("user") + QChar(0xd800);
    for (const QString &key : {nul, loneSurrogate}) {
        EXPECT_FALSE(wrapper.set("x", key));
        EXPECT_FALSE(wrapper.string(key));
        EXPECT_FALSE(wrapper.removeObject(key));
    }
    EXPECT_FALSE(wrapper.set(loneSurrogate, "value"));
    EXPECT_TRUE(backend->items().isEmpty());
}

TEST_F(KeychainWrapperTest, RemoveAllKeysKeepsOtherServicesAndWipeOnlyOurs)
{
    KeychainWrapper other {"other", std::nullopt, backend};
    KeychainWrapper grouped {"svc", QStringLiteral("group"), backend};
    ASSERT_TRUE(wrapper.set("a", "k"));
    ASSERT_TRUE(grouped.set("b", "g"));
    ASSERT_TRUE(other.set("c", "k"));

    EXPECT_TRUE(grouped.removeAllKeys());
    EXPECT_TRUE(wrapper.hasValue("k"));
    EXPECT_FALSE(grouped.hasValue("g"));
    EXPECT_TRUE(wrapper.removeAllKeys());
    EXPECT_FALSE(wrapper.hasValue("k"));
    // Nothing is left for this wrapper, and a removal that finds nothing reports false.
    EXPECT_FALSE(wrapper.removeAllKeys());
    EXPECT_EQ(other.string("k"), QStringLiteral("c"));

    // The wipe removes the application's own service and nothing else.
    KeychainBackend::setShared(backend);
    // This item lies in a group while wipeKeychain() is given none, so the wipe has to reach
    // grouped items as well.
    KeychainWrapper app {KeychainWrapper::defaultServiceName(), QStringLiteral("group"), backend};
    ASSERT_TRUE(app.set("mine", "k"));
    KeychainWrapper::wipeKeychain();
    KeychainBackend::setShared(nullptr);
    EXPECT_FALSE(app.hasValue("k"));
    EXPECT_EQ(other.string("k"), QStringLiteral("c"));
}

TEST(KeychainServiceTest, ForwardsToItsWrapper)
{
    auto backend = std::make_shared<InMemoryKeychainBackend>();
    KeychainWrapper wrapper {"svc", std::nullopt, backend};
    KeychainService service {wrapper};
    EXPECT_EQ(service.accessibility("never-stored"), KeychainAccessibility::afterFirstUnlock);
    ASSERT_TRUE(service.set(3, "n"));
    EXPECT_EQ(wrapper.integer("n"), 3);
    ASSERT_TRUE(service.set("t", "s"));
    EXPECT_EQ(service.string("s"), QStringLiteral("t"));
    EXPECT_TRUE(service.removeObject("s"));
    EXPECT_FALSE(service.hasValue("s"));

    // Two facades, one wrapper.
    auto first = KeychainService::shared();
    auto second = KeychainService::shared();
    // Both pointers are held at once, so unequal values mean two live objects; the wrapper
    // addresses below are equal, so both work on the same items.
    EXPECT_NE(first, second);
    EXPECT_EQ(&first->wrapper(), &KeychainWrapper::standard());
    EXPECT_EQ(&second->wrapper(), &KeychainWrapper::standard());
}

} // namespace
