/*
 * Checks how typing events, typed content and forms are read from JSON, written back, compared and
 * hashed, and what submitting a form publishes on the action bus. Most tests pass JSON literals to
 * the decoding helpers and compare the result, or the kind of the DecodingError, with what they
 * expect. The submission test records the bus and waits, since actions can arrive on another
 * thread after the call has returned. Two tests replace the process-wide default QLocale to show
 * that identifiers do not follow it, and set the system locale again at their end.
 */
#include "model/ActionData.h"
#include "model/ActionDataSubject.h"
#include "model/ClientIdentifiers.h"
#include "model/MessageData.h"
#include "model/Postback.h"
#include "model/Form.h"
#include "model/Typing.h"
#include "platform/socketio/SocketActor.h"

#include "ModelTestSupport.h"

#include <QLocale>
#include <QMutex>

using namespace mivora;
using namespace modeltest;
using Kind = SEvent::Case;

namespace {

// Numeric dates in the JSON count seconds from this instant, which is 978307200 in Unix time.
const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// Collects what the action bus carries while it lives; any thread may send.
class BusRecorder
{
public:
    BusRecorder()
    {
        // The direct connection runs the lambda on whichever thread emits, before the emit
        // returns, so no event loop is needed to record an action. That is also why the list needs
        // the mutex.
        m_connection = QObject::connect(
            &actionDataSubject(), &ActionDataSubject::sent, &actionDataSubject(),
            [this](const ActionData &action) {
                QMutexLocker lock(&m_mutex);
                m_actions.append(action);
            },
            Qt::DirectConnection);
    }
    // The connection has the subject as its context and the lambda holds a plain pointer to this
    // recorder, so without the disconnect a later signal would write into a destroyed list.
    ~BusRecorder() { QObject::disconnect(m_connection); }
    QList<ActionData> actions()
    {
        // The copy is made under the lock, so a test can index its result while more actions
        // arrive.
        QMutexLocker lock(&m_mutex);
        return m_actions;
    }

private:
    QMetaObject::Connection m_connection;
    QMutex m_mutex;
    QList<ActionData> m_actions;
};

} // namespace

TEST(TypingEvent, readsATimeoutAndFallsBackForEverythingElse)
{
    // US English groups digits with commas, so an identifier formatted through the default locale
    // would show one below.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto bare = decode<TypingEvent>(R"({"type":"rate","timeout":5})");
    // The "rate" in the JSON does not count: the decoded event is of the typing kind whatever the
    // text says.
    EXPECT_EQ(bare.type.kind(), Kind::typing);
    EXPECT_EQ(bare.timeout, 5.0);
    // A missing date reads as the time of decoding; the millisecond of slack leaves room for
    // rounding in the date.
    EXPECT_GE(bare.date, before.addMSecs(-1));
    EXPECT_EQ(bare.originator, std::nullopt);
    EXPECT_EQ(bare.id, TypingEvent::secondsText(bare.date));
    // An identifier, never grouped by the locale.
    EXPECT_FALSE(bare.id.contains(u',')) << bare.id.toStdString();

    struct Row
    {
        const char *json;
        QDateTime date; // invalid: now
        const char *id;
    };
    // A date of 0 is the reference itself. The numeric id 7 is not accepted as text, so that row
    // falls back to the seconds of its date, 978307200. A date of 10.5 means 10500 ms after the
    // reference, and the text id "x" is kept as it is.
    const Row rows[] = {
        {R"({"timeout":1,"date":0,"id":7})", reference, "978307200"},
        {R"({"timeout":1,"date":10.5,"id":"x","originator":"op"})", reference.addMSecs(10500), "x"},
        {R"({"timeout":1,"date":"2024-05-01T12:00:00.000Z"})", QDateTime(), nullptr},
    };
    for (const Row &row : rows) {
        const auto event = decode<TypingEvent>(row.json);
        if (row.date.isValid()) {
            EXPECT_EQ(event.date, row.date) << row.json;
        } else {
            EXPECT_GE(event.date, before.addMSecs(-1)) << "ISO text is not the decoder's date form";
        }
        // A null id marks the row whose date is the current time, where the derived id cannot be
        // known beforehand.
        if (row.id) {
            EXPECT_EQ(event.id, QString::fromUtf8(row.id)) << row.json;
        }
    }
    // Unlike date, id and originator, the timeout has no fallback: a text in its place is a type
    // mismatch, and leaving it out is a missing key.
    EXPECT_EQ(decodingError<TypingEvent>(R"({"timeout":"60000"})").kind(), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(decodingError<TypingEvent>(R"({"date":0})").kind(), DecodingError::Kind::keyNotFound);
    QLocale::setDefault(QLocale::system());
}

TEST(TypingEvent, roundTripsAndIsMadeWithItsDefaults)
{
    // The date lies 1.5 seconds after the reference, a fraction a double holds exactly, so the
    // comparison also shows that milliseconds survive the trip through JSON.
    const auto typing
        = TypingEvent::withId(QStringLiteral("h"), reference.addMSecs(1500), 30, QStringLiteral("agent"));
    const auto again = decode<TypingEvent>(encode(typing).c_str());
    EXPECT_EQ(again.timeout, 30.0);
    EXPECT_EQ(again.date, typing.date);
    EXPECT_EQ(again.originator, QStringLiteral("agent"));
    EXPECT_EQ(again, typing);

    const QDateTime before = QDateTime::currentDateTimeUtc();
    // Without a UUID the id comes from the event's own date, as it does when the JSON has none.
    const auto fresh = TypingEvent::withUuid(std::nullopt);
    EXPECT_EQ(fresh.timeout, 60000.0);
    EXPECT_GE(fresh.date, before);
    EXPECT_EQ(fresh.id, TypingEvent::secondsText(fresh.date));
    const QUuid uuid = QUuid::createUuid();
    // A given UUID becomes the id in upper case and without braces; QUuid itself writes lower
    // case, hence the conversion.
    EXPECT_EQ(TypingEvent::withUuid(uuid).id, uuid.toString(QUuid::WithoutBraces).toUpper());
}

TEST(TypedContent, comparesTextAndMidOnly)
{
    const TypedContent content {.alreadyTypedText = QStringLiteral("Hi"), .mid = QStringLiteral("m")};
    // This differs from the first value in its type alone. Equality and hash leave the type out
    // together, because equal values must hash alike, while the encoder below still writes it.
    const TypedContent other {.type = SEvent::some(QStringLiteral("x")),
        .alreadyTypedText = QStringLiteral("Hi"),
        .mid = QStringLiteral("m")};
    EXPECT_EQ(content, other);
    EXPECT_EQ(qHash(content), qHash(other));
    EXPECT_EQ(encode(other), R"({"type":"x","alreadyTypedText":"Hi","mid":"m"})");
    EXPECT_TRUE(content.id().startsWith(QStringLiteral("typed-content")));
    // The prefix "typed-content" has 13 characters, and 13 more follow it.
    EXPECT_EQ(content.id().size(), 13 + 13);
    EXPECT_EQ(decodingError<TypedContent>(R"({"type":"typed-content","alreadyTypedText":"t"})").kind(),
        DecodingError::Kind::keyNotFound);
}

TEST(Form, readsLenientlyAndWritesOnlyTheBase)
{
    // The JSON mixes wrong types on purpose. The text "true" is no boolean, so show becomes false;
    // the number 7 is no text, so the trigger postback stays unset; and a null value reads as an
    // empty text. None of these makes decoding fail.
    const auto form = decode<FormEventData>(R"({"type":"x","id":"ignored","comment":"c",
        "button":{"show":"true","caption":"Send","triggerPostback":7},
        "fields":[{"name":"email","prefix":"@","value":null},{"placeholder":"Phone","mask":"+7"}]})");
    EXPECT_EQ(form.type.kind(), Kind::form);
    EXPECT_NE(form.id, QStringLiteral("ignored"));
    ASSERT_TRUE(form.button);
    EXPECT_EQ(*form.button, (FormEventData::Button {false, QStringLiteral("Send"), std::nullopt}));
    ASSERT_EQ(form.fields.size(), 2);
    EXPECT_EQ(form.fields.at(0).fieldPrefix, QStringLiteral("@"));
    EXPECT_EQ(form.fields.at(0).value, QString());
    // With no name, the placeholder serves as the field's id.
    EXPECT_EQ(form.fields.at(1).id(), QStringLiteral("Phone"));
    // The button and the fields were read but are not written back; the output holds the type and
    // the newly made id.
    EXPECT_EQ(encode(form), R"({"type":"form","id":")" + form.id.toStdString() + R"("})");

    // One entry of the wrong type discards the whole list, including the valid field before it.
    EXPECT_TRUE(decode<FormEventData>(R"({"fields":[{"name":"a"},5]})").fields.isEmpty());
    EXPECT_NE(decode<FormEventData>("{}"), decode<FormEventData>("{}")) << "a new identifier each time";
    EXPECT_EQ(encode(FormEventData::Field {.value = QStringLiteral("v")}), R"({"value":"v"})");
    // An empty text is still written, whereas members that are not set are left out. The member
    // fieldPrefix goes under the key "prefix".
    EXPECT_EQ(encode(FormEventData::Field {.fieldPrefix = QStringLiteral("p"), .value = QString()}),
        R"({"prefix":"p","value":""})");

    // Fields without name or placeholder compare and hash alike though their ids differ.
    const FormEventData::Field blank;
    // Each call makes another id here, so equality and hash cannot rest on id(); if they did, the
    // filled form below would not even equal itself.
    EXPECT_NE(blank.id(), blank.id());
    EXPECT_EQ(qHash(blank), qHash(FormEventData::Field {}));
    const FormFilled filled {.fields = {blank}};
    EXPECT_EQ(filled, filled);
    EXPECT_EQ(qHash(filled), qHash(FormFilled {.fields = {FormEventData::Field {}}}));
}

TEST(Form, answerTextIsValidJSONWithOneAnswerPerKey)
{
    using Field = FormEventData::Field;
    // Two fields share the name "email", and two have no name at all, one of them with a
    // placeholder.
    const FormFilled filled {.fields = {
                                 Field {.name = QStringLiteral("email"), .value = QStringLiteral("a@b.c")},
                                 Field {.placeholder = QStringLiteral("Phone"), .value = QStringLiteral("1")},
                                 Field {.value = QStringLiteral("say \"hi\"\nbye")},
                                 Field {.name = QStringLiteral("email"), .value = QStringLiteral("x@y.z")},
                             },
        .triggerPostback = QStringLiteral("menu")};
    const QString text = filled.payloadText();
    EXPECT_EQ(
        text, QStringLiteral(R"({"type": "form", "fields": {"email": "x@y.z","field": "say \"hi\"\nbye"}})"));
    EXPECT_TRUE(bj::parse(text.toStdString()).is_object());
    EXPECT_EQ(FormFilled {}.payloadText(), QStringLiteral(R"({"type": "form", "fields": {}})"));
    // The id is "form" followed by the ids of the fields, here the name "email" and the
    // placeholder "Phone".
    EXPECT_EQ((FormFilled {.fields = {filled.fields.at(0), filled.fields.at(1)}}).id(),
        QStringLiteral("formemailPhone"));
}

TEST(Form, submittingPublishesASnapshotOfTheAnswersThenTheTriggerPostback)
{
    auto form = std::make_shared<FormEventData>(
        FormEventData::Button {true, QStringLiteral("Go"), QStringLiteral("menu")}, std::nullopt,
        QList<FormEventData::Field> {{.name = QStringLiteral("email"), .value = QStringLiteral("a@b.c")}});
    BusRecorder bus;
    const QString returned = form->send();
    // Changing the form right after send() shows that the published answers are a copy taken at
    // submission; the check on the recorded value below would otherwise see this text.
    form->fields[0].value = QStringLiteral("changed after sending");
    ASSERT_TRUE(test::waitUntil([&] { return bus.actions().size() == 2; }));
    // send() returns the encoded base of the form, its type and id, without the answers.
    EXPECT_EQ(
        bj::parse(returned.toStdString()), (bj::object {{"type", "form"}, {"id", form->id.toStdString()}}));

    const QList<ActionData> actions = bus.actions();
    ASSERT_EQ(actions.at(0).kind(), ActionData::Case::form);
    const FormFilled &filled = std::get<FormFilled>(actions.at(0).action());
    EXPECT_EQ(filled.fields.at(0).value, QStringLiteral("a@b.c"));
    EXPECT_EQ(filled.triggerPostback, QStringLiteral("menu"));
    // The postback must come second, so a listener already has the answers when the trigger
    // arrives.
    ASSERT_EQ(actions.at(1).kind(), ActionData::Case::postback);
    const auto &postback = std::get<std::shared_ptr<Postback>>(actions.at(1).action());
    EXPECT_EQ(postback->value, QStringLiteral("menu"));
    EXPECT_EQ(postback->caption, QString());

    // Without a trigger postback only the form is published.
    // Without a trigger postback only the form is published (a marker sent on the socket
    // thread after the submission shows that nothing else followed it).
    BusRecorder single;
    // The form is a temporary that is gone at the end of this statement, so what is published
    // later must not depend on it.
    FormEventData(FormEventData::Button {true, QStringLiteral("Go"), std::nullopt}).send();
    SocketActor::shared().post([] { actionDataSubject().send(ActionData(QStringLiteral("marker"))); });
    // With the marker as the second action, a wrongly sent postback would take index 1 and fail
    // the last check.
    ASSERT_TRUE(test::waitUntil([&] { return single.actions().size() >= 2; }));
    EXPECT_EQ(single.actions().at(0).kind(), ActionData::Case::form);
    EXPECT_EQ(single.actions().at(1).kind(), ActionData::Case::typingFinished);
}

TEST(ClientIdentifiers, neverCarryTheLocalesSeparators)
{
    // German groups with "." and writes "," before the fraction; English groups with ",".
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German)}) {
        QLocale::setDefault(locale);
        SCOPED_TRACE(locale.name().toStdString());
        // In milliseconds this is 1797289272 seconds and 121 ms, so one text ends in ".121" and
        // the other drops the fraction.
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(1797289272121, Qt::UTC);
        EXPECT_EQ(secondsSince1970Text(date), QStringLiteral("1797289272.121"));
        EXPECT_EQ(TypingEvent::secondsText(date), QStringLiteral("1797289272"));
        const Postback postback = Postback::withValue(QStringLiteral("menu"), QStringLiteral("Menu"));
        // The first four characters are the value "menu"; the rest must be a plain number.
        const QString seconds = postback.id.mid(4);
        EXPECT_TRUE(postback.id.startsWith(QStringLiteral("menu")));
        bool isNumber = false;
        seconds.toDouble(&isNumber);
        EXPECT_TRUE(isNumber && !seconds.contains(u',')) << postback.id.toStdString();
        const MessageData noIdentifier = JSONDecoder().decode<MessageData>(QByteArray(R"({"msg":{"text":"t"}})"));
        // The message must really lack a mid, or the check on the id below would not test the one
        // made for it.
        ASSERT_FALSE(noIdentifier.msg.mid);
        EXPECT_FALSE(noIdentifier.id().contains(u',')) << noIdentifier.id().toStdString();
    }
    // The default locale is shared by the whole process, so later tests would otherwise run with
    // the German one.
    QLocale::setDefault(QLocale::system());
}

TEST(TypingEvent, aDateOrTimeoutBeyondRangeNeverBecomesAWrongValue)
{
    // Seconds no date holds: the lenient date reads as absent (now), never as a wrapped-around one.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // 1e17 seconds are 1e20 milliseconds, more than the roughly 9.2e18 a signed 64-bit count can
    // hold.
    for (const char *json : {R"({"timeout":1,"date":1e17})", R"({"timeout":1,"date":-1e308})"}) {
        const auto event = decode<TypingEvent>(json);
        EXPECT_GE(event.date, before.addMSecs(-1)) << json;
        // A date wrapped round to before 1970 would show here as an id with a minus sign.
        EXPECT_FALSE(event.id.startsWith(u'-')) << event.id.toStdString();
    }
    // An infinite timeout (a socket item's 1e400) would be dropped when written again: no typing event.
    const boost::json::value infinite
        = boost::json::object {{"timeout", std::numeric_limits<double>::infinity()}, {"date", 0}};
    EXPECT_THROW(JSONDecoder().decode<TypingEvent>(JSON(infinite)), DecodingError);
}
