#include "persistence/FileSystemError.h"
#include "persistence/Storage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace mivora;

namespace {

struct Message
{
    QString mid;
    QString text;
    friend bool operator==(const Message &, const Message &) = default;
};
BOOST_DESCRIBE_STRUCT(Message, (), (mid, text))

// A value the encoder refuses at the top level but accepts as a member; it reads
// itself back from anywhere.
struct Fragment
{
    int value = 0;
    static Fragment decode(const Decoder &decoder)
    {
        return Fragment {decoder.singleValueContainer().decode<int>()};
    }
    void encode(Encoder &encoder) const
    {
        if (encoder.codingPath().isEmpty())
            encoder.throwInvalidValue(QString::number(value), QStringLiteral("not at the top level"));
        encoder.singleValueContainer().encode(value);
    }
    friend bool operator==(const Fragment &, const Fragment &) = default;
};

QByteArray fileBytes(const QUrl &url)
{
    QFile file(url.toLocalFile());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void writeFile(const QUrl &url, const QByteArray &bytes)
{
    QFile file(url.toLocalFile());
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

class StorageCodingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        options.directoryUrl = QUrl::fromLocalFile(dir.path());
        storage = std::make_unique<Storage>(options);
    }
    // A store over the same folder with an empty memory cache.
    Storage fresh() const { return Storage(options); }

    QTemporaryDir dir;
    Storage::Options options;
    std::unique_ptr<Storage> storage;
};

TEST_F(StorageCodingTest, ListsRoundTripThroughMemoryAndDisk)
{
    const QList<Message> list {{"m1", "Привет"}, {"m2", "a/b"}};
    storage->save(list, "thread-1");
    EXPECT_EQ(fileBytes(storage->fileUrl("thread-1")),
        R"([{"mid":"m1","text":"Привет"},{"mid":"m2","text":"a\/b"}])");
    EXPECT_EQ(storage->load<QList<Message>>("thread-1"), list);

    // Memory answers until the store is new.
    writeFile(storage->fileUrl("thread-1"), R"([{"mid":"other","text":""}])");
    EXPECT_EQ(storage->load<QList<Message>>("thread-1"), list);
    EXPECT_EQ(fresh().load<QList<Message>>("thread-1"), (QList<Message> {{"other", ""}}));
}

TEST_F(StorageCodingTest, WrappedAndBareFormsBothLoad)
{
    writeFile(storage->fileUrl("wrapped"), R"({"object":[{"mid":"w","text":"t"}]})");
    writeFile(storage->fileUrl("bare"), R"([{"mid":"b","text":"t"}])");
    EXPECT_EQ(storage->load<QList<Message>>("wrapped"), (QList<Message> {{"w", "t"}}));
    EXPECT_EQ(storage->load<QList<Message>>("bare"), (QList<Message> {{"b", "t"}}));

    // A value refused on its own is written wrapped and reads back.
    storage->save(Fragment {7}, "fragment");
    EXPECT_EQ(fileBytes(storage->fileUrl("fragment")), R"({"object":7})");
    EXPECT_EQ(fresh().load<Fragment>("fragment"), Fragment {7});
}

TEST_F(StorageCodingTest, FailuresChangeNothing)
{
    storage->save(1.5, "number");
    // NaN has no JSON form, wrapped or not; nor has a value nested deeper than a load reads.
    EXPECT_THROW(storage->save(std::nan(""), "number"), EncodingError);
    JSON deep = JSON::fromArrayLiteral({});
    for (int i = 0; i < 600; ++i)
        deep = JSON::fromArrayLiteral({deep});
    EXPECT_THROW(storage->save(deep, "number"), EncodingError);
    EXPECT_EQ(fileBytes(storage->fileUrl("number")), "1.5");
    EXPECT_EQ(storage->load<double>("number"), 1.5);

    writeFile(storage->fileUrl("broken"), "{not json");
    EXPECT_THROW(storage->load<QList<Message>>("broken"), DecodingError);
    EXPECT_THROW(storage->load<QList<Message>>("number"), DecodingError);
    EXPECT_EQ(storage->load<double>("number"), 1.5);
}

TEST_F(StorageCodingTest, ALoadAsAnotherTypeReplacesTheMemoryEntry)
{
    storage->save(QList<Message> {{"m", "t"}}, "k");
    // Decoded from the file as the new type, then kept in memory as that type.
    const auto asJson = storage->load<JSON>("k");
    EXPECT_TRUE(asJson.array());
    writeFile(storage->fileUrl("k"), "[]");
    EXPECT_EQ(storage->load<JSON>("k"), asJson);
    EXPECT_EQ(storage->load<QList<Message>>("k"), QList<Message> {}); // no longer in memory: read again
}

TEST_F(StorageCodingTest, LoadFromTheDefaultStoreUsesANewStore)
{
    Storage::Options defaults;
    Storage standard(defaults);
    standard.save(QList<Message> {{"d", "x"}}, "default-key");
    EXPECT_EQ(storage->loadFromDefaultStore<QList<Message>>("default-key"), (QList<Message> {{"d", "x"}}));
    EXPECT_THROW(storage->load<QList<Message>>("default-key"), FileSystemError);
    standard.remove("default-key");
}

} // namespace
