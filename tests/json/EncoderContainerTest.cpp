/*
 * Runs short scripts of encoder calls and compares the resulting text, to check that nested
 * containers and sub-encoders still write to their own place after the parent has taken in more
 * members. A script is wrapped in Scripted, whose encode receives the live Encoder from
 * JSONEncoder, and run returns the finished bytes. Output keys are sorted, so expected texts
 * follow key order and not the order of the calls.
 */
#include "json/Coding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace mivora;

namespace {

// A value whose encode runs a given sequence of container calls.
struct Scripted
{
    std::function<void(Encoder &)> script;
    // Runs in the middle of JSONEncoder's work, so the handles a script opens are locals that are
    // gone before run has its result.
    void encode(Encoder &encoder) const { script(encoder); }
};

QByteArray run(const std::function<void(Encoder &)> &script)
{
    JSONEncoder encoder;
    // Makes the text independent of call order: in the case with two containers, "b" is written
    // after the forty "k" members yet stands before them.
    encoder.outputFormatting = JSONEncoder::OutputFormat::sortedKeys;
    return encoder.encode(Scripted {script});
}

// Members "k0" ... enough to make any object or array move its storage.
void grow(KeyedEncodingContainer &c)
{
    for (int i = 0; i < 40; ++i)
        c.encode("k" + std::to_string(i), i);
}

// Gives the text of the members that grow adds, without braces, so that a case can splice it
// between keys sorting before and after "k".
QByteArray grownMembers()
{
    QByteArray out;
    QList<QByteArray> keys;
    for (int i = 0; i < 40; ++i)
        keys.append("\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i));
    // Text order differs from number order: k1, k10, k11 and so on up to k19 come before k2.
    // Sorting whole members is enough, as the quote that closes "k1" sorts before the digit 0 in
    // "k10".
    std::sort(keys.begin(), keys.end());
    return keys.join(',');
}

} // namespace

TEST(EncoderContainers, handlesStayValidWhileTheParentGrows)
{
    struct Case
    {
        const char *name;
        std::function<void(Encoder &)> script;
        QByteArray expected;
    };
    const QByteArray k = grownMembers();
    const Case cases[] = {
        {"nested keyed, then two members",
            [](Encoder &e) {
                auto c = e.container();
                auto inner = c.nestedContainer("a");
                c.encode("b", 1);
                c.encode("c", 2);
                // inner was opened before its parent took in two members. A handle that merely
                // kept the address of its slot could point to moved storage by now.
                inner.encode("x", 1);
            },
            R"({"a":{"x":1},"b":1,"c":2})"},
        {"nested keyed, then many members",
            [](Encoder &e) {
                auto c = e.container();
                auto inner = c.nestedContainer("a");
                grow(c);
                inner.encode("x", 1);
            },
            R"({"a":{"x":1},)" + k + "}"},
        {"nested unkeyed under a key",
            [](Encoder &e) {
                auto c = e.container();
                auto inner = c.nestedUnkeyedContainer("a");
                grow(c);
                inner.encode(QString("x"));
                inner.encodeNil();
                // The null counts as an element, so "x" and null make 2.
                EXPECT_EQ(inner.count(), 2);
            },
            R"({"a":["x",null],)" + k + "}"},
        {"encoder for a key",
            [](Encoder &e) {
                auto c = e.container();
                // This handle stands for one value of a kind not yet known, so the place for "a"
                // has to be found again when 5 arrives.
                Encoder sub = c.encoder("a");
                grow(c);
                sub.encode(5);
            },
            R"({"a":5,)" + k + "}"},
        {"nested in nested, both grown",
            [](Encoder &e) {
                auto c = e.container();
                auto inner = c.nestedContainer("a");
                auto innermost = inner.nestedContainer("z");
                // Growth happens at two levels: first the object holding "z" grows, then the one
                // holding "a". innermost has to reach its place through both.
                grow(inner);
                grow(c);
                innermost.encode("x", true);
            },
            R"({"a":{)" + k + R"(,"z":{"x":true}},)" + k + "}"},
        {"elements of an array",
            [](Encoder &e) {
                auto u = e.unkeyedContainer();
                // The two containers take positions 0 and 1 when they are opened, so they stay
                // ahead of the numbers although they are filled last.
                auto keyed = u.nestedContainer();
                auto list = u.nestedUnkeyedContainer();
                for (int i = 0; i < 40; ++i)
                    u.encode(i);
                keyed.encode("x", 1);
                list.encode(2);
            },
            [] {
                QByteArray out = R"([{"x":1},[2])";
                for (int i = 0; i < 40; ++i)
                    out += "," + QByteArray::number(i);
                return out + "]";
            }()},
        {"two containers of one encoder",
            [](Encoder &e) {
                auto first = e.container();
                // A second request gives another handle to the same object and doesn't start a new
                // one, so members written through either are kept.
                auto second = e.container();
                first.encode("a", 1);
                grow(second);
                first.encode("b", 2);
            },
            R"({"a":1,"b":2,)" + k + "}"},
        {"a later write to the key wins, the handle writes there again",
            [](Encoder &e) {
                auto c = e.container();
                auto inner = c.nestedContainer("a");
                // Replaces the nested object with 1. The last write, through inner, makes "a" an
                // object again, and the 1 is gone.
                c.encode("a", 1);
                inner.encode("x", 2);
            },
            R"({"a":{"x":2}})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.script).toStdString(), c.expected.toStdString()) << c.name;
}

TEST(EncoderContainers, failedMemberIsLeftOutAndHandlesStillWork)
{
    const QByteArray out = run([](Encoder &e) {
        auto c = e.container();
        auto inner = c.nestedContainer("a");
        auto list = c.nestedUnkeyedContainer("l");
        // NaN has no JSON form, so both writes throw. The key "bad" must not appear, and the list
        // must not keep a slot for its failed element, hence [3] at the end. Each throw is caught
        // inside the script, so the encoding goes on.
        EXPECT_THROW(c.encode("bad", std::nan("")), EncodingError);
        EXPECT_THROW(list.encode(std::nan("")), EncodingError);
        grow(c);
        inner.encode("x", 1);
        list.encode(3);
    });
    EXPECT_EQ(out.toStdString(), (R"({"a":{"x":1},)" + grownMembers() + R"(,"l":[3]})").toStdString());
}
