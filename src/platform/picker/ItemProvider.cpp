/*
 * Hands out one local file's content, as bytes or as a location, looked up by type identifier on
 * the global thread pool. m_types and m_loaders run in parallel: the first entry comes from the
 * file name and has a null loader, while registered ones bring a loader that makes their bytes.
 * Both load methods wrap their work in a lambda that holds the provider, and runLoad carries the
 * outcome to the completion. Extra representations must be registered before loads start, because
 * the workers read both lists without a lock.
 */
#include "platform/picker/ItemProvider.h"

#include "platform/picker/UniformType.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

namespace mivora {

namespace {

std::string providerErrorText(ItemProviderError::Code code, const QString &typeIdentifier)
{
    switch (code) {
    case ItemProviderError::Code::unregisteredType:
        return "The item has no representation of type " + typeIdentifier.toStdString();
    case ItemProviderError::Code::unreadableFile:
        return "The item's file cannot be read as " + typeIdentifier.toStdString();
    case ItemProviderError::Code::noData:
        return "The item gave no data for " + typeIdentifier.toStdString();
    }
    return {};
}

// Packs the error without throwing it, so that a work function can store it in its out parameter
// and return nothing.
std::exception_ptr failure(ItemProviderError::Code code, const QString &typeIdentifier)
{
    return std::make_exception_ptr(ItemProviderError(code, typeIdentifier));
}

// Runs `work` on a worker thread and hands its outcome to `completion`, on
// `context`'s thread when there is a context.
template<typename Value>
void runLoad(QObject *context, std::function<void(std::optional<Value>, std::exception_ptr)> completion,
    std::function<std::optional<Value>(std::exception_ptr &)> work)
{
    // Whether a context was given is captured apart from the QPointer, because a null QPointer
    // cannot tell "no context was passed" from "the context has been destroyed". The first case
    // runs the completion on the worker, the second drops it.
    QThreadPool::globalInstance()->start(
        [context = QPointer<QObject>(context), hasContext = context != nullptr, completion = std::move(completion),
            work = std::move(work)]() mutable {
            std::exception_ptr error;
            std::optional<Value> value = work(error);
            // Done with the provider before the completion may run elsewhere.
            work = nullptr;
            if (!hasContext) {
                completion(std::move(value), error);
                return;
            }
            if (context) {
                // The call is posted to the context's thread, so that thread needs a running event
                // loop. Qt discards the posted call if the context is destroyed before its turn
                // comes.
                QMetaObject::invokeMethod(
                    context.data(),
                    [completion = std::move(completion), value = std::move(value), error]() {
                        completion(value, error);
                    },
                    Qt::QueuedConnection);
            }
        });
}

} // namespace

ItemProviderError::ItemProviderError(Code code, const QString &typeIdentifier)
    : std::runtime_error(providerErrorText(code, typeIdentifier))
    , m_code(code)
{ }

ItemProvider::ItemProvider(QUrl fileUrl, QStringList types, Ownership ownership)
    : m_fileUrl(std::move(fileUrl))
    , m_types(std::move(types))
    , m_ownership(ownership)
{
    // Each initial type gets a null loader, which loadDataRepresentation takes to mean that the
    // bytes come from the file itself.
    m_loaders.resize(m_types.size());
}

void ItemProvider::registerDataRepresentation(const QString &typeIdentifier, DataLoader loader)
{
    // Both lists must grow together, since an index found in m_types is used to read m_loaders.
    m_types.append(typeIdentifier);
    m_loaders.append(std::move(loader));
}

std::shared_ptr<ItemProvider> ItemProvider::contentsOf(const QUrl &fileUrl, Ownership ownership)
{
    if (!fileUrl.isLocalFile() || fileUrl.toLocalFile().isEmpty())
        return nullptr;
    const QStringList types {UniformType::forFileName(fileUrl.toLocalFile()).identifier()};
    // The constructor is private, so std::make_shared cannot reach it. Putting the object straight
    // into a shared_ptr also sets up the shared_from_this() that both loads call.
    return std::shared_ptr<ItemProvider>(new ItemProvider(fileUrl, types, ownership));
}

ItemProvider::~ItemProvider()
{
    // This runs on whichever thread drops the last reference, possibly a pool worker. The result
    // of the removal is ignored, so a file that is already gone causes no error.
    if (m_ownership == Ownership::owned)
        QFile::remove(m_fileUrl.toLocalFile());
}

std::optional<QString> ItemProvider::suggestedName() const
{
    // The flag separates "never set" from "set to nothing", as m_suggestedName is empty in both
    // cases. The fallback cuts only the last extension: "trip.tar.gz" gives "trip.tar".
    if (m_hasSuggestedName)
        return m_suggestedName;
    return QFileInfo(m_fileUrl.toLocalFile()).completeBaseName();
}

void ItemProvider::setSuggestedName(std::optional<QString> name)
{
    m_suggestedName = std::move(name);
    m_hasSuggestedName = true;
}

// Searches in registration order, so the file's own type wins over a later representation that
// also conforms. With public.jpeg and then public.png registered, public.image gives 0 and
// public.png gives 1.
qsizetype ItemProvider::conformingIndex(const QString &typeIdentifier) const
{
    const UniformType wanted(typeIdentifier);
    for (qsizetype i = 0; i < m_types.size(); ++i) {
        if (UniformType(m_types.at(i)).conformsTo(wanted))
            return i;
    }
    return -1;
}

bool ItemProvider::hasItemConformingTo(const QString &typeIdentifier) const
{
    return conformingIndex(typeIdentifier) >= 0;
}

void ItemProvider::loadDataRepresentation(
    const QString &typeIdentifier, QObject *context, DataCompletion completion) const
{
    runLoad<QByteArray>(context, std::move(completion),
        [self = shared_from_this(), typeIdentifier](std::exception_ptr &error) -> std::optional<QByteArray> {
            // The lookup happens on the worker too, so an unregistered type is reported through
            // the completion like any other failure, not at the call.
            const qsizetype index = self->conformingIndex(typeIdentifier);
            if (index < 0) {
                error = failure(ItemProviderError::Code::unregisteredType, typeIdentifier);
                return std::nullopt;
            }
            if (const DataLoader &loader = self->m_loaders.at(index)) {
                try {
                    std::optional<QByteArray> made = loader();
                    if (!made)
                        error = failure(ItemProviderError::Code::noData, typeIdentifier);
                    return made;
                } catch (...) {
                    // An exception must not escape into the thread pool. It reaches the completion
                    // as it was thrown, not turned into an ItemProviderError.
                    error = std::current_exception();
                    return std::nullopt;
                }
            }
            QFile file(self->m_fileUrl.toLocalFile());
            if (!file.open(QIODevice::ReadOnly)) {
                error = failure(ItemProviderError::Code::unreadableFile, typeIdentifier);
                return std::nullopt;
            }
            QByteArray data = file.readAll();
            // readAll() returns an empty array both for an empty file and for a failed read, so
            // only error() tells them apart. An empty file loads successfully as zero bytes.
            if (file.error() != QFileDevice::NoError) {
                error = failure(ItemProviderError::Code::unreadableFile, typeIdentifier);
                return std::nullopt;
            }
            return data;
        });
}

void ItemProvider::loadFileRepresentation(
    const QString &typeIdentifier, QObject *context, FileCompletion completion) const
{
    // The file stays while the completion holds the provider.
    auto self = shared_from_this();
    // runLoad clears the work before it calls the completion, so the completion needs a reference
    // of its own. With the work's reference alone, an owned file could be removed before the
    // caller receives its URL.
    runLoad<QUrl>(
        context,
        [self, completion = std::move(completion)](std::optional<QUrl> file, std::exception_ptr error) {
            completion(std::move(file), error);
        },
        [self, typeIdentifier](std::exception_ptr &error) -> std::optional<QUrl> {
            if (!self->hasItemConformingTo(typeIdentifier)) {
                error = failure(ItemProviderError::Code::unregisteredType, typeIdentifier);
                return std::nullopt;
            }
            // The file is not opened here; a missing path or a folder fails this test.
            if (!QFileInfo(self->m_fileUrl.toLocalFile()).isFile()) {
                error = failure(ItemProviderError::Code::unreadableFile, typeIdentifier);
                return std::nullopt;
            }
            return self->m_fileUrl;
        });
}

} // namespace mivora
