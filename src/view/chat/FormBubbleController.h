#pragma once

#include "core/Export.h"
#include "core/di/Injected.h"
#include "media/Feedbacks.h"
#include "model/ActionData.h"
#include "model/Form.h"
#include "view/chat/bubble/BubbleModels.h"
#include "view/chat/bubble/BubbleStateStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace mivora {

class FormBubbleController;

// One input of a form bubble: the holder of the field's value (`text`), which
// lives in the form event itself. Writing a non-empty text to a field with a
// mask stores it masked (strings::mask). Fields are known by position: a field
// without name and placeholder has no stable identifier. GUI thread.
class MIVORA_EXPORT FormFieldItem : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Form fields come from a FormBubbleController")
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
    // The field named exactly "email" takes e-mail input hints.
    Q_PROPERTY(bool isEmail READ isEmail CONSTANT)
    Q_PROPERTY(bool passes READ passes NOTIFY textChanged)

public:
    FormFieldItem(FormBubbleController *form, int index);

    int index() const { return m_index; }
    QString text() const;
    void setText(const QString &text);
    QString placeholder() const;
    bool isEmail() const;
    bool passes() const;

Q_SIGNALS:
    void textChanged();

private:
    FormBubbleController *m_form;
    int m_index;
};

// The logic of FormBubble.qml, the in-chat form of a message whose event is a
// FormEventData. The answers are written into that event; whether the form was
// confirmed (`isSubmitted`) and the last validation (`isValid`) live in
// `stateStore` under the event's id, so a delegate built again finds them.
//
// A field passes when strings::matches(value, mask or "") holds. Focus, by
// field position (-1: none): a field keeps the focus the user gives it; when
// focus leaves every field, "Focused: " is logged and `isValid` recomputed.
// Return in a filled field moves on to the next one, else closes the keyboard
// (the focus stays). submit() focuses the first empty field; else, when a field
// fails, plays the send feedback and focuses the first failing one; else sends
// the form (FormEventData::send). The form is confirmed when a postback whose
// value equals the button's trigger postback comes on the action bus (any such
// postback, from this form or not). A confirmed form, or one whose send is on
// its way to the bus, is not sent again (`canSubmit` false). GUI thread.
class MIVORA_EXPORT FormBubbleController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mivora::ChatMessageRef message READ message WRITE setMessage NOTIFY formChanged)
    Q_PROPERTY(mivora::BubbleStateStore *stateStore READ stateStore WRITE setStateStore NOTIFY stateChanged)
    Q_PROPERTY(QList<QObject *> fields READ fields NOTIFY formChanged)
    Q_PROPERTY(QString header READ header CONSTANT)
    Q_PROPERTY(bool hasComment READ hasComment NOTIFY formChanged)
    // Its visible text, Markdown markers gone.
    Q_PROPERTY(QString comment READ comment NOTIFY formChanged)
    Q_PROPERTY(bool hasButton READ hasButton NOTIFY formChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY formChanged)
    Q_PROPERTY(QString confirmationText READ confirmationText CONSTANT)
    // Whether the button is enabled: validate() now, and not sent yet.
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    // Undefined until focus first leaves the fields, then the validation of that moment.
    Q_PROPERTY(QVariant isValid READ isValidValue NOTIFY stateChanged)
    Q_PROPERTY(bool isSubmitted READ isSubmitted NOTIFY stateChanged)
    Q_PROPERTY(int focusedField READ focusedField NOTIFY focusedFieldChanged)

public:
    explicit FormBubbleController(QObject *parent = nullptr);

    ChatMessageRef message() const { return m_message; }
    void setMessage(const ChatMessageRef &message);
    // The form directly (tests, a host).
    void setForm(std::shared_ptr<FormEventData> form);
    const std::shared_ptr<FormEventData> &form() const { return m_form; }
    BubbleStateStore *stateStore() const { return m_store; }
    void setStateStore(BubbleStateStore *store);

    QList<QObject *> fields() const { return m_items; }
    static QString header();
    bool hasComment() const { return m_form && m_form->comment.has_value(); }
    QString comment() const;
    bool hasButton() const { return m_form && m_form->button && m_form->button->show; }
    QString caption() const;
    static QString confirmationText();

    bool validate() const;
    bool canSubmit() const;
    static bool passes(const FormEventData::Field &field);
    std::optional<bool> isValid() const;
    QVariant isValidValue() const;
    bool isSubmitted() const;
    int focusedField() const { return m_focused; }

    // The value of field `index`; writing applies the field's mask.
    QString value(int index) const;
    void setValue(int index, const QString &text);

    // The user's and the keyboard's focus events, by field position.
    Q_INVOKABLE void fieldFocused(int index);
    Q_INVOKABLE void focusLeft();
    Q_INVOKABLE void returnPressed(int index);
    Q_INVOKABLE void submit();

    // An action as it comes off the bus (on the GUI thread).
    void receive(const ActionData &action);

Q_SIGNALS:
    void formChanged();
    void stateChanged();
    void valuesChanged();
    void focusedFieldChanged();
    void canSubmitChanged();
    // Focus goes to field `index`; -1: the keyboard closes, the focus stays.
    void focusRequested(int index);

private:
    void requestFocus(int index);
    int firstEmpty() const;
    int firstFailing() const;
    QString stateKey() const;
    void setState(const QString &key, const QVariant &value);

    Injected<Feedbacks> m_feedback {&keys::feedbacks};
    ChatMessageRef m_message;
    std::shared_ptr<FormEventData> m_form;
    QPointer<BubbleStateStore> m_store;
    QList<QObject *> m_items;
    // Kept here when there is no store.
    std::optional<bool> m_isValid;
    bool m_isSubmitted = false;
    // Sent, its confirming postback not seen yet.
    bool m_sending = false;
    int m_focused = -1;
};

} // namespace mivora
