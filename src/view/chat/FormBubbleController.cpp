/*
 * Runs a form bubble from typing to confirmation. Field items are thin views that read and write
 * the shared FormEventData by index, so typed text lives in the form and not in the controller.
 * submit() checks for empty fields, then masks, then sends; the form counts as submitted only once
 * receive() sees its own postback value on the action bus. The validity and submitted flags are
 * kept in members and, when there is a store, under the form's id, where the stored value wins.
 */
#include "view/chat/FormBubbleController.h"

#include "core/Bundle.h"
#include "core/InlineMarkdown.h"
#include "core/Strings.h"
#include "logging/SUILoggerService.h"
#include "media/Feedback.h"
#include "media/HapticStyle.h"
#include "model/ActionDataSubject.h"

#include <QLocale>

namespace mivora {

namespace {
const QString formSubmittedKey = QStringLiteral("form.isSubmitted");
const QString formValidKey = QStringLiteral("form.isValid");
} // namespace

FormFieldItem::FormFieldItem(FormBubbleController *form, int index)
    : QObject(form)
    , m_form(form)
    , m_index(index)
{ }

QString FormFieldItem::text() const
{
    return m_form->value(m_index);
}

void FormFieldItem::setText(const QString &text)
{
    m_form->setValue(m_index, text);
}

QString FormFieldItem::placeholder() const
{
    // The index is checked on each read because the form is shared and its field list can become
    // shorter than the list of items.
    const auto &form = m_form->form();
    return form && m_index < form->fields.size() ? form->fields[m_index].placeholder.value_or(QString()) : QString();
}

bool FormFieldItem::isEmail() const
{
    const auto &form = m_form->form();
    return form && m_index < form->fields.size() && form->fields[m_index].name == QStringLiteral("email");
}

bool FormFieldItem::passes() const
{
    const auto &form = m_form->form();
    return form && m_index < form->fields.size() && FormBubbleController::passes(form->fields[m_index]);
}

FormBubbleController::FormBubbleController(QObject *parent)
    : QObject(parent)
{
    // Delivered on the GUI thread, later: the form's own postback is sent from the
    // socket thread.
    connect(&actionDataSubject(), &ActionDataSubject::sent, this,
        [this](const ActionData &action) { receive(action); }, Qt::QueuedConnection);
    // canSubmit() is computed from the values and the state, so forwarding both signals spares
    // their emitters a separate canSubmitChanged().
    connect(this, &FormBubbleController::valuesChanged, this, &FormBubbleController::canSubmitChanged);
    connect(this, &FormBubbleController::stateChanged, this, &FormBubbleController::canSubmitChanged);
}

void FormBubbleController::setMessage(const ChatMessageRef &message)
{
    if (message == m_message)
        return;
    m_message = message;
    const std::shared_ptr<ChatMessage> &held = m_message.get();
    setForm(held && held->event ? held->event->event<FormEventData>() : nullptr);
}

void FormBubbleController::setForm(std::shared_ptr<FormEventData> form)
{
    if (form == m_form)
        return;
    m_form = std::move(form);
    qDeleteAll(m_items);
    m_items.clear();
    if (m_form) {
        for (int i = 0; i < m_form->fields.size(); ++i)
            m_items.append(new FormFieldItem(this, i));
    }
    // Only the member copies are reset. If the store already has flags under the new form's id,
    // isValid() and isSubmitted() still return those, so a form submitted earlier shows as
    // submitted again.
    m_focused = -1;
    m_isValid.reset();
    m_isSubmitted = false;
    m_sending = false;
    Q_EMIT formChanged();
    Q_EMIT valuesChanged();
    Q_EMIT stateChanged();
}

void FormBubbleController::setStateStore(BubbleStateStore *store)
{
    if (store == m_store)
        return;
    // Flags set before the store came are not copied into it; the members answer until the store
    // contains the key.
    m_store = store;
    Q_EMIT stateChanged();
}

QString FormBubbleController::stateKey() const
{
    return m_form ? m_form->id : QString();
}

void FormBubbleController::setState(const QString &key, const QVariant &value)
{
    // Any key other than formSubmittedKey lands in m_isValid, where an invalid QVariant means that
    // no verdict exists yet.
    if (key == formSubmittedKey)
        m_isSubmitted = value.toBool();
    else
        m_isValid = value.isValid() ? std::optional(value.toBool()) : std::nullopt;
    if (m_store && m_form)
        m_store->setValue(stateKey(), key, value);
    Q_EMIT stateChanged();
}

QString FormBubbleController::header()
{
    // The upper-cased text is itself the lookup key, so the table entry has to be in capitals;
    // upper-casing after the lookup would search for another key.
    return Bundle::framework().localizedString(QLocale().toUpper(QStringLiteral("Представьтесь, пожалуйста")));
}

QString FormBubbleController::comment() const
{
    return hasComment() ? InlineMarkdown::plainText(*m_form->comment) : QString();
}

QString FormBubbleController::caption() const
{
    if (!m_form || !m_form->button)
        return QString();
    return m_form->button->caption.value_or(QStringLiteral("Отправить"));
}

QString FormBubbleController::confirmationText()
{
    return Bundle::framework().localizedString(QStringLiteral("Данные успешно отправлены!"));
}

bool FormBubbleController::passes(const FormEventData::Field &field)
{
    return strings::matches(field.value, field.mask.value_or(QString()));
}

bool FormBubbleController::validate() const
{
    // Without a form this is true, and so is canSubmit() when nothing is being sent or submitted;
    // submit() therefore tests for the form itself.
    if (!m_form)
        return true;
    return std::all_of(m_form->fields.cbegin(), m_form->fields.cend(), [](const auto &field) { return passes(field); });
}

bool FormBubbleController::canSubmit() const
{
    return !m_sending && !isSubmitted() && validate();
}

std::optional<bool> FormBubbleController::isValid() const
{
    if (m_store && m_form && m_store->contains(stateKey(), formValidKey)) {
        const QVariant kept = m_store->value(stateKey(), formValidKey);
        return kept.isValid() ? std::optional(kept.toBool()) : std::nullopt;
    }
    return m_isValid;
}

QVariant FormBubbleController::isValidValue() const
{
    const std::optional<bool> valid = isValid();
    return valid ? QVariant(*valid) : QVariant();
}

bool FormBubbleController::isSubmitted() const
{
    if (m_store && m_form && m_store->contains(stateKey(), formSubmittedKey))
        return m_store->value(stateKey(), formSubmittedKey).toBool();
    return m_isSubmitted;
}

QString FormBubbleController::value(int index) const
{
    if (!m_form || index < 0 || index >= m_form->fields.size())
        return QString();
    return m_form->fields[index].value;
}

void FormBubbleController::setValue(int index, const QString &text)
{
    // The form is shared: its field list may have changed since the items were made.
    if (!m_form || index < 0 || index >= m_items.size() || index >= m_form->fields.size())
        return;
    FormEventData::Field &field = m_form->fields[index];
    // Empty text bypasses the mask, so clearing a field stores an empty string, which firstEmpty()
    // relies on.
    const QString stored = field.mask && !text.isEmpty() ? strings::mask(text, *field.mask) : text;
    // The field shows the stored text even when it equals the old one.
    field.value = stored;
    Q_EMIT qobject_cast<FormFieldItem *>(m_items[index])->textChanged();
    Q_EMIT valuesChanged();
}

int FormBubbleController::firstEmpty() const
{
    if (!m_form)
        return -1;
    for (int i = 0; i < m_form->fields.size(); ++i)
        if (m_form->fields[i].value.isEmpty())
            return i;
    return -1;
}

int FormBubbleController::firstFailing() const
{
    if (!m_form)
        return -1;
    for (int i = 0; i < m_form->fields.size(); ++i)
        if (!passes(m_form->fields[i]))
            return i;
    return -1;
}

void FormBubbleController::requestFocus(int index)
{
    // An index of -1 asks for focus to be dropped but leaves m_focused as it is until focusLeft()
    // resets it. The request below goes out even for the field already focused, so submit() can
    // point to the same field twice.
    if (index >= 0 && index != m_focused) {
        m_focused = index;
        Q_EMIT focusedFieldChanged();
    }
    Q_EMIT focusRequested(index);
}

void FormBubbleController::fieldFocused(int index)
{
    if (!m_form || index < 0 || index >= m_form->fields.size() || index == m_focused)
        return;
    m_focused = index;
    Q_EMIT focusedFieldChanged();
}

void FormBubbleController::focusLeft()
{
    if (m_focused != -1) {
        m_focused = -1;
        Q_EMIT focusedFieldChanged();
    }
    sharedLoggerService().global->info(QStringLiteral("Focused: "));
    // The verdict is taken when focus leaves the form, not on each keystroke, while canSubmit()
    // follows every change.
    setState(formValidKey, validate());
}

void FormBubbleController::returnPressed(int index)
{
    // With three fields, return in a filled field 0 moves to field 1; in field 2 (2 + 1 is not
    // below 3), or in an empty field, it drops the focus.
    if (m_form && index >= 0 && index + 1 < m_form->fields.size() && !m_form->fields[index].value.isEmpty()) {
        requestFocus(index + 1);
        return;
    }
    requestFocus(-1);
}

void FormBubbleController::submit()
{
    if (!m_form || m_sending || isSubmitted())
        return;
    // Emptiness is tested apart from the masks and before them, so every field must be filled,
    // whatever its mask accepts.
    if (const int empty = firstEmpty(); empty >= 0) {
        requestFocus(empty);
        return;
    }
    if (!validate()) {
        if (m_feedback.wrappedValue())
            m_feedback->performOnSend();
        // firstFailing() uses the same passes() test as validate(), so an index is certain to be
        // found here.
        requestFocus(firstFailing());
        return;
    }
    // Its own postback comes back on the bus and confirms it.
    if (m_form->button && m_form->button->triggerPostback) {
        // Set before the send below, so that a second submit() returns early while the answer is
        // awaited. Without a trigger, receive() could match nothing, so the flag stays false.
        m_sending = true;
        Q_EMIT canSubmitChanged();
    }
    // The form is sent while the log text is being built: removing this line as mere logging would
    // also remove the send() call.
    sharedLoggerService().global->info(QStringLiteral("Sending Filled Form: ") + m_form->send());
}

void FormBubbleController::receive(const ActionData &action)
{
    if (action.type().rawValue() != SEvent(SEvent::Case::postback).rawValue())
        return;
    const auto *postback = std::get_if<std::shared_ptr<Postback>>(&action.action());
    if (!postback || !*postback)
        return;
    // Without a form, a button or a trigger this is empty, and every postback falls through to the
    // mismatch log.
    const std::optional<QString> trigger
        = m_form && m_form->button ? m_form->button->triggerPostback : std::nullopt;
    if (trigger && *trigger == (*postback)->value) {
        withFeedback(AnyFeedback::haptic(HapticStyle::notification(NotificationStyle::success))
                         .combined(AnyFeedback::tap()),
            [this] {
                // Cleared before setState(), whose stateChanged() leads to canSubmitChanged();
                // listeners then see both flags already updated.
                m_sending = false;
                setState(formSubmittedKey, true);
            });
        return;
    }
    // Captured once so that the file and the line in the log entry come from the same place.
    const std::source_location where = std::source_location::current();
    sharedLoggerService().global->log(LogLevel::debug,
        QStringLiteral("Postback mismatch: ") + (*postback)->value + QStringLiteral(" != ")
            + trigger.value_or(QStringLiteral("nil")),
        {}, {}, ChatLogger::sourceFileIdentifier(where), where.line());
}

} // namespace mivora

#include "moc_FormBubbleController.cpp"
