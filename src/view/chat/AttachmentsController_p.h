/*
 * Gives the attach flow's sources their common loggers, error values and the Step guard. A Step
 * reports to its controller when it is created and again when it is destroyed, so a coroutine that
 * holds one as a local counts as running until it ends.
 */
#pragma once

// What the files of AttachmentsController share.

#include "logging/SUILoggerService.h"
#include "network/URLError.h"
#include "persistence/FileSystemError.h"
#include "view/chat/AttachmentsController.h"

#include <QNetworkReply>
#include <QPointer>
#include <QString>

namespace mivora {
namespace attach {

inline ChatLogger &log()
{
    return *sharedLoggerService().global;
}

inline const QString imageType = QStringLiteral("public.image");

inline QString bytesText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" bytes");
}

inline URLError cannotDecodeContentData()
{
    return URLError(QNetworkReply::UnknownContentError, QStringLiteral("cannot decode raw data"));
}

inline FileSystemError notStored(const QString &name)
{
    return FileSystemError(name, QStringLiteral("stored"), QStringLiteral("the file could not be written"));
}

} // namespace attach

// Counts one running step while it lives.
class AttachmentsController::Step
{
public:
    explicit Step(AttachmentsController *controller)
        : m_controller(controller)
    {
        if (controller)
            controller->stepStarted();
    }
    ~Step()
    {
        if (m_controller)
            m_controller->stepEnded();
    }
    // A copy would report the end of the same step twice.
    Step(const Step &) = delete;
    Step &operator=(const Step &) = delete;

private:
    // Goes null when the controller is destroyed, so a step that outlives it skips stepEnded().
    QPointer<AttachmentsController> m_controller;
};

} // namespace mivora
