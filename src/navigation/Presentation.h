#pragma once

#include "core/Export.h"
#include "ui/UiEnums.h"

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace mivora {

class EnvironmentKey;

// The logic of PresentationDestination: a declaration that values of one type
// (`valueType`, a ScreenTypeRegistry name, matched exactly) are presented with
// `destination` as a sheet or a full-screen cover. It declares itself for its
// item (the object's parent) and everything inside it, the presented content
// included; inside, a declaration for the same type replaces it, one for
// another type adds to it. The presented value (`item`) lives here: a
// PresentationLink writes it (present), dismiss() clears it. Presenting a value
// of another identity (navigation::identityOf) shows a new view; one of the
// same identity hands the view the new value. GUI thread only.
class MIVORA_EXPORT PresentationDeclaration : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString valueType READ valueType WRITE setValueType NOTIFY valueTypeChanged)
    Q_PROPERTY(mivora::Ui::PresentationStyle style READ style WRITE setStyle NOTIFY styleChanged)
    Q_PROPERTY(QQmlComponent *destination READ destination WRITE setDestination NOTIFY destinationChanged)
    Q_PROPERTY(QVariant item READ item NOTIFY itemChanged)
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY itemChanged)
    Q_PROPERTY(QQuickItem *scope READ scope NOTIFY scopeChanged)
    Q_PROPERTY(QQuickItem *contentRoot READ contentRoot WRITE setContentRoot NOTIFY contentRootChanged)
    Q_CLASSINFO("DefaultProperty", "destination")

public:
    explicit PresentationDeclaration(QObject *parent = nullptr);
    ~PresentationDeclaration() override;

    QString valueType() const { return m_valueType; }
    void setValueType(const QString &valueType);
    PresentationStyle style() const { return m_style; }
    void setStyle(PresentationStyle style);
    QQmlComponent *destination() const { return m_destination; }
    void setDestination(QQmlComponent *destination);
    QVariant item() const { return m_item; }
    bool isPresented() const { return m_item.isValid(); }
    QQuickItem *scope() const { return m_scope; }
    // The item the presented view is made in: it and its content can close the
    // presentation through Environment.dismiss().
    QQuickItem *contentRoot() const { return m_contentRoot; }
    void setContentRoot(QQuickItem *item);

    Q_INVOKABLE void present(const QVariant &value);
    Q_INVOKABLE void dismiss();

    // The declaration for `valueType` that `item` sees, if any.
    static PresentationDeclaration *nearest(const QQuickItem *item, const QString &valueType);
    // Prints the line of a link whose type has no declaration.
    static void reportMissing(const QString &valueType);
    static const EnvironmentKey &key(const QString &valueType);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void valueTypeChanged();
    void styleChanged();
    void destinationChanged();
    void itemChanged();
    void scopeChanged();
    void contentRootChanged();
    // A value of a new identity is presented: the view is made anew.
    void presentationStarted();

private:
    void declare();
    void withdraw();

    QString m_valueType;
    QString m_declaredType;
    PresentationStyle m_style = PresentationStyle::sheet;
    QPointer<QQmlComponent> m_destination;
    QVariant m_item;
    QPointer<QQuickItem> m_scope;
    QPointer<QQuickItem> m_contentRoot;
    bool m_complete = false;
};

} // namespace mivora
