/*
 * Keeps the root view's sessions and threads: loads them through the chat client, copies them into
 * scene storage and derives from them which content is shown. Each load takes a new generation
 * number for its list, runs as a coroutine that holds the controller only by QPointer, and stores
 * its result only while that number is still the current one. Connects and session loads share the
 * counter m_loads, which decides between skeleton and refreshing; thread loads have a counter of
 * their own. The rest installs the host's theme in the chosen container, turns sessions and
 * threads into chat models, and builds the root item from QML.
 */
#include "view/chat/MivoraContentController.h"

#include "core/Console.h"
#include "core/LoggingCategories.h"
#include "core/MainThread.h"
#include "core/RelativeDateText.h"
#include "navigation/ScreenTypeRegistry.h"
#include "network/ClientError.h"
#include "persistence/Keychain.h"
#include "persistence/SceneStorage.h"
#include "sdk/ChatClient.h"
#include "session/CachingService.h"
#include "session/SignedInUser.h"
#include "theme/ChatTheme.h"
#include "view/chat/ChatViewArguments.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QProcessEnvironment>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>

namespace mivora {

namespace {

const QString sessionsKey = QStringLiteral("sessions");
const QString threadsKey = QStringLiteral("threads");
// Whose sessions are stored: a digest of the user id, never the id itself.
const QString sessionsOwnerKey = QStringLiteral("sessionsOwner");

// Runs a started task to its end on its own; what escapes it is reported.
void spawn(QCoro::Task<bool> task)
{
    // A QCoro::Task can only be moved; holding it by shared_ptr keeps the closure copyable.
    asyncOnMainActor([task = std::make_shared<QCoro::Task<bool>>(std::move(task))]() -> QCoro::Task<> {
        co_await std::move(*task);
    });
}

// A finished task for a load that never started, so callers await both cases alike. Without a
// client the loads return ended(false): that is no failure, and refreshFailed() stays silent.
QCoro::Task<bool> ended(bool failed)
{
    co_return failed;
}

} // namespace

// A running reload, for the callers that join it.
class MivoraContentController::ReloadRun : public QObject
{
    Q_OBJECT

public:
    // Set before ended() is emitted: a caller that joins after the signal has passed sees it and
    // does not wait for a second one.
    bool done = false;

Q_SIGNALS:
    void ended();
};

MivoraContentController::MivoraContentController(QObject *parent)
    : MivoraContentController(std::make_shared<SceneStorage>(), parent)
{ }

MivoraContentController::MivoraContentController(std::shared_ptr<SceneStorage> storage, QObject *parent)
    : QObject(parent)
    , m_storage(std::move(storage))
{
    // Another user's stored list (an earlier run's) is never shown.
    if (m_storage->value<QString>(sessionsOwnerKey, {}) == CachingService::userScope(userId()))
        m_visible.setSessions(m_storage->value<QList<Session>>(sessionsKey, {}));
    else
        m_storage->remove(sessionsKey);
    m_threads = m_storage->value<QList<ChatThread>>(threadsKey, {});
    ScreenTypeRegistry::shared().registerType<Session>();
    ScreenTypeRegistry::shared().registerType<ChatThread>();
    connect(&SignedInUser::shared(), &SignedInUser::switched, this, &MivoraContentController::userSwitched);
}

void MivoraContentController::userSwitched()
{
    // A load of the earlier user that is still out stores nothing.
    ++m_sessionsGeneration;
    // The owner entry may stay as it is: the list under it is empty now, and storeSessions()
    // writes the new owner together with the new list.
    m_storage->setValue(sessionsKey, QList<Session>());
    m_visible.setSessions({});
    m_sessionsFailed = false;
    // The new user's list loads behind the skeleton.
    m_settled = false;
    Q_EMIT contentChanged();
    if (m_appeared)
        fetchSessions();
}

MivoraContentController::~MivoraContentController() = default;

QString MivoraContentController::firstApiKey(const std::optional<QString> &environment,
    const std::optional<QString> &clientKey, const std::function<std::optional<QString>()> &keychain)
{
    // Only an unset variable falls through. With MIVORA_API_KEY set to "" the result is "", so
    // once loading is over and sessions are stored, the state is missingKey even when the client
    // has a key.
    if (environment)
        return *environment;
    if (clientKey)
        return *clientKey;
    return keychain().value_or(QString());
}

MivoraContentController::State MivoraContentController::contentState(
    bool hasStoredSessions, bool isLoading, const QString &apiKey)
{
    if (isLoading)
        return State::skeleton;
    if (!hasStoredSessions)
        return State::empty;
    return apiKey.isEmpty() ? State::missingKey : State::list;
}

QString MivoraContentController::apiKey() const
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString variable = QStringLiteral("MIVORA_API_KEY");
    const std::shared_ptr<ChatClient> client = keys::chatClient()();
    // contains() tells a variable set to "" from one that is not set; value() gives an empty
    // string for both.
    return firstApiKey(
        environment.contains(variable) ? std::optional(environment.value(variable)) : std::nullopt,
        client ? std::optional(client->config().apiKey()()) : std::nullopt,
        [] { return Keychain::key(Keychain::Keys::Case::apiKey); });
}

QString MivoraContentController::userId() const
{
    // An existing client decides alone: even when its user id is empty, the keychain is not asked.
    if (const std::shared_ptr<ChatClient> client = keys::chatClient()())
        return client->config().userId();
    return Keychain::key(Keychain::Keys::Case::userId).value_or(QString());
}

MivoraContentController::State MivoraContentController::state() const
{
    // Takes the unfiltered sessions: with three stored and a search that matches none, the state
    // remains list with no rows, not empty.
    return contentState(!m_visible.sessions().isEmpty(), isLoading(), apiKey());
}

QString MivoraContentController::searchText() const
{
    return m_searchText;
}

void MivoraContentController::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_visible.setSearchText(text);
    Q_EMIT searchTextChanged();
}

void MivoraContentController::loadStarted()
{
    ++m_loads;
    Q_EMIT contentChanged();
}

// Must be called once for each loadStarted(), also for a dropped load. On a first appearance the
// connect and the session load raise m_loads to 2; the first to end leaves 1 and the skeleton
// stays, the second brings 0 and settles the view. A missing call would leave the view loading or
// refreshing for good.
void MivoraContentController::loadEnded()
{
    if (--m_loads == 0)
        m_settled = true;
    Q_EMIT contentChanged();
}

void MivoraContentController::appear()
{
    // Read before m_appeared is set: it separates the first appearance, which loads both lists,
    // from later ones, which only repeat failed loads.
    const bool first = !m_appeared;
    m_appeared = true;
    loadStarted();
    // The connect may outlast the controller, so the coroutine holds no plain this.
    QPointer self(this);
    asyncOnMainActor([self]() -> QCoro::Task<> {
        const std::shared_ptr<ChatClient> client = keys::chatClient()();
        if (client)
            co_await client->connect();
        // The client publishes its results queued: end after that.
        runOnMain([self] {
            if (self)
                self->loadEnded();
        });
    });
    if (first) {
        fetchSessions();
        fetchThreads();
        return;
    }
    // Back on screen after a failed load (the server was out of reach): again.
    if (m_sessionsFailed)
        fetchSessions();
    if (m_threadsFailed)
        fetchThreads();
}

QCoro::QmlTask MivoraContentController::refresh()
{
    return reload();
}

// Not a coroutine itself: the loads start within this call, and the returned task only waits for
// the shared run to end.
QCoro::Task<> MivoraContentController::reload()
{
    std::shared_ptr<ReloadRun> run = m_reload;
    if (!run) {
        run = std::make_shared<ReloadRun>();
        // Set before the loads start, because loadStarted() emits contentChanged() at once: a
        // handler that calls refresh() from there joins this run instead of starting another.
        m_reload = run;
        // QCoro tasks begin running when called, so both loads are under way before either is
        // awaited.
        QCoro::Task<bool> sessions = loadSessions();
        QCoro::Task<bool> threads = loadThreads();
        // Runs to its end whoever waits: a waiter that goes leaves it running.
        asyncOnMainActor(
            [self = QPointer(this), run, sessions = std::make_shared<QCoro::Task<bool>>(std::move(sessions)),
                threads = std::make_shared<QCoro::Task<bool>>(std::move(threads))]() -> QCoro::Task<> {
                const bool failed = co_await std::move(*sessions);
                // Awaited for its end only; the outcome of a thread load shows in threadsFailed,
                // and refreshFailed() speaks for sessions alone.
                co_await std::move(*threads);
                // Cleared before ended() is emitted, so a waiter that refreshes again on waking
                // gets a new run, not this finished one.
                if (self && self->m_reload == run)
                    self->m_reload.reset();
                run->done = true;
                Q_EMIT run->ended();
                // self is tested again here because a handler of ended() may have destroyed the
                // controller.
                if (failed && self)
                    Q_EMIT self->refreshFailed();
            });
    }
    // The run is passed as a parameter, not captured: parameters are kept in the coroutine's
    // frame, while the captures of this temporary lambda would be gone after the return statement.
    return [](std::shared_ptr<ReloadRun> run) -> QCoro::Task<> {
        if (!run->done)
            co_await qCoro(run.get(), &ReloadRun::ended);
    }(std::move(run));
}

QCoro::QmlTask MivoraContentController::reloadThreads()
{
    return [](QCoro::Task<bool> load) -> QCoro::Task<> { co_await std::move(load); }(loadThreads());
}

void MivoraContentController::fetchSessions()
{
    spawn(loadSessions());
}

QCoro::Task<bool> MivoraContentController::loadSessions()
{
    // Raised even when there is no client, so an older load still out is dropped all the same.
    // Example: load A takes 1 and load B takes 2; if A returns last, it finds 1 against 2 and
    // stores nothing.
    const quint64 generation = ++m_sessionsGeneration;
    // The client of the moment the load starts.
    const std::shared_ptr<ChatClient> client = keys::chatClient()();
    if (!client)
        return ended(false);
    loadStarted();
    return [](QPointer<MivoraContentController> self, quint64 generation,
               std::shared_ptr<ChatClient> client) -> QCoro::Task<bool> {
        // Stays empty when the load throws, which keeps a failure apart from a successful load of
        // zero sessions.
        std::optional<QList<Session>> sessions;
        try {
            sessions = co_await client->loadSessions();
        } catch (...) {
            console::debugPrint(
                QStringLiteral("ERROR FETCH SESSIONS: ") + errorText(std::current_exception()));
        }
        // The controller may have been destroyed during the await; from here on it is reached only
        // through self.
        if (!self)
            co_return false;
        if (generation != self->m_sessionsGeneration) {
            qCDebug(lcCore, "Dropped an older session load");
            // A dropped load was counted too, so it must be taken off m_loads. It returns false,
            // since the newer load reports its own outcome.
            self->loadEnded();
            co_return false;
        }
        // A failed load changes only this flag; the sessions shown and stored before remain.
        self->m_sessionsFailed = !sessions;
        if (sessions)
            self->storeSessions(std::move(*sessions));
        // Comes after storeSessions(): that call's contentChanged() still finds the load running,
        // and the one from here finds the list filled. The other order would show the empty view
        // for a moment after a first load.
        self->loadEnded();
        co_return !sessions;
    }(this, generation, client);
}

void MivoraContentController::storeSessions(QList<Session> sessions)
{
    // Stored before the move below, which leaves the parameter without its list. The owner digest
    // goes in with it, as the constructor accepts a stored list only under a matching digest.
    m_storage->setValue(sessionsKey, sessions);
    m_storage->setValue(sessionsOwnerKey, CachingService::userScope(userId()));
    m_visible.setSessions(std::move(sessions));
    Q_EMIT contentChanged();
}

void MivoraContentController::fetchThreads()
{
    spawn(loadThreads());
}

// Works like loadSessions() but leaves m_loads alone, so the skeleton never waits for threads.
QCoro::Task<bool> MivoraContentController::loadThreads()
{
    const quint64 generation = ++m_threadsGeneration;
    // The client of the moment the load starts.
    const std::shared_ptr<ChatClient> client = keys::chatClient()();
    if (!client)
        return ended(false);
    ++m_threadLoads;
    Q_EMIT threadsChanged();
    return [](QPointer<MivoraContentController> self, quint64 generation,
               std::shared_ptr<ChatClient> client) -> QCoro::Task<bool> {
        std::optional<QList<ChatThread>> threads;
        try {
            threads = co_await client->loadThreads();
        } catch (...) {
            console::debugPrint(
                QStringLiteral("ERROR FETCH THREADS: ") + errorText(std::current_exception()));
        }
        if (!self)
            co_return false;
        // Done before the generation check, so dropped loads are counted off as well and
        // threadsLoading can return to false.
        --self->m_threadLoads;
        if (generation != self->m_threadsGeneration) {
            qCDebug(lcCore, "Dropped an older thread load");
            Q_EMIT self->threadsChanged();
            co_return false;
        }
        self->m_threadsFailed = !threads;
        // storeThreads() emits threadsChanged() itself; the failing branch has to do it here to
        // publish the new flag and count.
        if (threads)
            self->storeThreads(std::move(*threads));
        else
            Q_EMIT self->threadsChanged();
        co_return !threads;
    }(this, generation, client);
}

void MivoraContentController::storeThreads(QList<ChatThread> threads)
{
    m_storage->setValue(threadsKey, threads);
    m_threads = std::move(threads);
    Q_EMIT threadsChanged();
}

QVariantList MivoraContentController::threadsVariant() const
{
    QVariantList list;
    for (const ChatThread &thread : m_threads)
        list.append(QVariantMap {
            {QStringLiteral("id"), thread.id}, {QStringLiteral("title"), ChatViewArguments::title(thread)}});
    return list;
}

// Does not touch any controller's m_theme, so a later setContainer() does not carry this theme
// over.
void MivoraContentController::setTheme(std::shared_ptr<ChatTheme> theme)
{
    ChatTheme::install(std::move(theme));
}

void MivoraContentController::setThemeObject(ChatTheme *theme)
{
    if (theme == m_theme.get())
        return;
    // Joins the ownership the host already has. A shared_ptr made from the raw pointer would be a
    // second, independent owner and delete the theme twice.
    std::shared_ptr<ChatTheme> shared = theme ? theme->weak_from_this().lock() : nullptr;
    if (theme && !shared) {
        qCWarning(lcCore, "A theme not held by a shared_ptr cannot be installed");
        return;
    }
    m_theme = std::move(shared);
    // A null theme only clears m_theme: nothing is installed, and the theme in place remains in
    // use.
    if (m_theme)
        ChatTheme::install(m_theme, *m_container);
    Q_EMIT themeChanged();
}

void MivoraContentController::setContainer(Container &container)
{
    if (&container == m_container)
        return;
    m_container = &container;
    // Lets theme and container be set in either order: a theme that came first went into the
    // earlier container and is installed again in this one.
    if (m_theme)
        ChatTheme::install(m_theme, *m_container);
    Q_EMIT containerChanged();
}

QVariant MivoraContentController::containerVariant() const
{
    return QVariant::fromValue(m_container);
}

void MivoraContentController::setContainerVariant(const QVariant &container)
{
    auto *given = container.value<Container *>();
    // Null for undefined or a value of another type; the container in use is then kept.
    if (!given) {
        qCWarning(lcCore, "The root view's container must be a Container");
        return;
    }
    setContainer(*given);
}

QVariant MivoraContentController::sessionValue(int visibleRow) const
{
    if (visibleRow < 0 || visibleRow >= m_visible.visible().size())
        return {};
    // The row goes through the display order first: with visible() being {2, 0}, row 0 is
    // sessions()[2].
    return QVariant::fromValue(m_visible.sessions()[m_visible.visible()[visibleRow]]);
}

QVariant MivoraContentController::threadValue(int index) const
{
    if (index < 0 || index >= m_threads.size())
        return {};
    return QVariant::fromValue(m_threads[index]);
}

std::optional<ChatModel::Parameters> MivoraContentController::parameters(const QVariant &value) const
{
    // Compares exact types without converting, so a map or a string with the same fields yields no
    // parameters.
    if (value.metaType() == QMetaType::fromType<Session>())
        return ChatViewArguments::forSession(value.value<Session>(), apiKey(), userId());
    if (value.metaType() == QMetaType::fromType<ChatThread>())
        return ChatViewArguments::forThread(value.value<ChatThread>(), apiKey(), userId());
    return std::nullopt;
}

QObject *MivoraContentController::makeChatModel(const QVariant &value, QObject *owner) const
{
    const std::optional<ChatModel::Parameters> p = parameters(value);
    return p ? new ChatModel(*p, owner) : nullptr;
}

QVariantMap MivoraContentController::arguments(const QVariant &value) const
{
    const std::optional<ChatModel::Parameters> p = parameters(value);
    if (!p)
        return {};
    // Absent optional ids become "", so a reader of the map cannot tell a missing id from an empty
    // one.
    return {{QStringLiteral("companyId"), p->companyId}, {QStringLiteral("threadId"), p->threadId},
        {QStringLiteral("sessionId"), p->sessionId.value_or(QString())},
        {QStringLiteral("userId"), p->userId},
        {QStringLiteral("transferId"), p->transferId.value_or(QString())},
        {QStringLiteral("header"), p->theme.header}, {QStringLiteral("description"), p->theme.description},
        {QStringLiteral("icon"), p->theme.symbol().name()}};
}

QString MivoraContentController::timeText(const QDateTime &date)
{
    // Always worded in Russian, whatever the system's locale. Now is read at the call, so a text
    // on screen ages until it is asked for again.
    return RelativeDateText::named(date, QDateTime::currentDateTimeUtc(), QStringLiteral("ru"));
}

// Returns null, with a warning, when the parent has no QML engine or the component yields no
// QQuickItem. Otherwise the parent item owns the result.
QQuickItem *makeMivoraContentView(const ChatContentViewArguments &arguments)
{
    QQmlEngine *engine = arguments.parent ? qmlEngine(arguments.parent) : nullptr;
    if (!engine) {
        qCWarning(lcCore, "The root view needs a parent item made by a QML engine");
        return nullptr;
    }
    QQmlComponent component(engine);
    component.setData(QByteArrayLiteral("import MivoraChat\nMivoraContentView {}\n"), QUrl());
    // Creation is split in two: the parent and the initial properties are in place before
    // completeCreate() finishes the bindings and runs the completion handlers.
    QObject *object = component.beginCreate(qmlContext(arguments.parent));
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qCWarning(lcCore) << "The root view could not be made:" << component.errors();
        delete object;
        return nullptr;
    }
    // Both parents are needed: the QObject parent deletes the item, the parent item puts it into
    // the visual scene.
    item->setParent(arguments.parent);
    item->setParentItem(arguments.parent);
    // Initial properties: they take the place of the view's own defaults.
    component.setInitialProperties(item,
        {{QStringLiteral("theme"), QVariant::fromValue(arguments.theme.get())},
            {QStringLiteral("route"), arguments.route},
            {QStringLiteral("toolbarPlacement"), toString(arguments.placement)},
            {QStringLiteral("toolbar"), QVariant::fromValue(arguments.content)}});
    component.completeCreate();
    // anchors is a grouped property, so the dotted name is resolved by QQmlProperty; the item then
    // follows the parent's size.
    QQmlProperty(item, QStringLiteral("anchors.fill")).write(QVariant::fromValue(arguments.parent));
    return item;
}

namespace {

void registerContentViewMaker()
{
    MainMivoraChatSDK::setContentViewFactory(&makeMivoraContentView);
}

} // namespace

// Runs when the QCoreApplication is constructed, so the factory is set before the host can ask for
// a view.
Q_COREAPP_STARTUP_FUNCTION(registerContentViewMaker)

} // namespace mivora

#include "MivoraContentController.moc"
#include "moc_MivoraContentController.cpp"
