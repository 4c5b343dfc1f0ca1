#pragma once

#include "core/Export.h"
#include "core/di/Container.h"
#include "model/ChatThread.h"
#include "model/Session.h"
#include "sdk/MainMivoraChatSDK.h"
#include "session/ChatModel.h"
#include "theme/ChatTheme.h"

#include <QAbstractListModel>
#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace mivora {

class ChatClient;
class SceneStorage;

// The entry view's sessions as shown: newest last message first (a stable
// sort, equal times keep their stored order), kept when their JSON text
// contains the search text, case ignored. The JSON texts are built once per
// setSessions(), not per search. GUI thread.
class MIVORA_EXPORT VisibleSessionsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MivoraContentController")

public:
    enum Role {
        HeaderRole = Qt::UserRole + 1,
        DescriptionRole,
        TimeRole,
        SymbolRole,
        ThreadIdRole,
        IndexRole,
        // The session identifier of the session's last message; invalid when it has none.
        SessionIdRole,
    };

    explicit VisibleSessionsModel(QObject *parent = nullptr);

    void setSessions(QList<Session> sessions);
    void setSearchText(const QString &text);
    const QList<Session> &sessions() const { return m_sessions; }
    // The shown sessions' positions in sessions(), in display order.
    const QList<qsizetype> &visible() const { return m_visible; }

    // The display order of `sessions` for `searchText`, given each one's JSON text.
    static QList<qsizetype> visibleIndexes(
        const QList<Session> &sessions, const QList<QString> &searchTexts, const QString &searchText);
    // A session's searchable text: its pretty JSON.
    static QString searchText(const Session &session);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void rebuild();

    QList<Session> m_sessions;
    QList<QString> m_searchTexts;
    QList<qsizetype> m_visible;
    QString m_searchText;
};

// The logic of the library's root view: the theme it installs, its route, the
// API key and user of the chat client, the loads of sessions and threads into
// scene storage, and which content it shows. A switch to another user
// (SignedInUser) drops the earlier user's sessions at once, stored ones too,
// and an appeared view loads the new user's. The skeleton shows only until
// the first loads have ended: a later reload keeps what is shown and replaces
// it when it ends. GUI thread; the loads run as coroutines on it.
class MIVORA_EXPORT MivoraContentController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString apiKey READ apiKey NOTIFY contentChanged)
    Q_PROPERTY(QString userId READ userId NOTIFY contentChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY contentChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY contentChanged)
    Q_PROPERTY(State state READ state NOTIFY contentChanged)
    Q_PROPERTY(VisibleSessionsModel *sessions READ sessionsModel CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The newest session load failed (the server out of reach, say); false again
    // once one succeeds.
    Q_PROPERTY(bool sessionsFailed READ sessionsFailed NOTIFY contentChanged)
    Q_PROPERTY(QVariantList threads READ threadsVariant NOTIFY threadsChanged)
    // A thread load runs; the newest one failed.
    Q_PROPERTY(bool threadsLoading READ threadsLoading NOTIFY threadsChanged)
    Q_PROPERTY(bool threadsFailed READ threadsFailed NOTIFY threadsChanged)
    // The host's theme (a ChatTheme held by a shared_ptr): setting it installs it for
    // every view of the library, also views made later. Null: the theme in place.
    Q_PROPERTY(mivora::ChatTheme *theme READ themeObject WRITE setThemeObject NOTIFY themeChanged)
    // The dependency container the theme is registered in (a mivora::Container*; the
    // shared one at first). It must outlive the view.
    Q_PROPERTY(QVariant container READ containerVariant WRITE setContainerVariant NOTIFY containerChanged)

public:
    // What the root column shows: the shimmering placeholders (while a load
    // runs), the empty view (no sessions), the missing-key view or the list.
    enum class State { skeleton, missingKey, list, empty };
    Q_ENUM(State)

    explicit MivoraContentController(QObject *parent = nullptr);
    // With given scene storage (tests); the default is the application's.
    MivoraContentController(std::shared_ptr<SceneStorage> storage, QObject *parent = nullptr);
    ~MivoraContentController() override;

    // The first of: the environment's MIVORA_API_KEY (an empty value counts), the
    // client's key, the keychain's (read only when both are absent), "".
    static QString firstApiKey(const std::optional<QString> &environment,
        const std::optional<QString> &clientKey, const std::function<std::optional<QString>()> &keychain);
    // Loading: skeleton; then no stored sessions: empty; then an empty key: missingKey.
    static State contentState(bool hasStoredSessions, bool isLoading, const QString &apiKey);

    // Read at each use from the environment, the shared client and the keychain.
    QString apiKey() const;
    QString userId() const;
    // Before the first appearance, and while the first connect and session
    // loads run (again after a switch of user).
    bool isLoading() const { return !m_appeared || (m_loads > 0 && !m_settled); }
    // A connect or a session load runs after the first ones: what is shown
    // stays until it ends.
    bool isRefreshing() const { return m_loads > 0 && m_settled; }
    bool sessionsFailed() const { return m_sessionsFailed; }
    bool threadsLoading() const { return m_threadLoads > 0; }
    bool threadsFailed() const { return m_threadsFailed; }
    State state() const;
    VisibleSessionsModel *sessionsModel() { return &m_visible; }
    const QList<ChatThread> &threads() const { return m_threads; }
    QString searchText() const;
    void setSearchText(const QString &text);

    // Each appearance connects the client. The first one also refreshes; a later
    // one loads again each list whose last load failed.
    Q_INVOKABLE void appear();
    // Starts both loads side by side and returns their work, which ends when
    // both have ended; a failed session load then emits refreshFailed(). Only
    // the newest load of each list stores its result. Asked while one runs,
    // it starts nothing and returns that one's end.
    Q_INVOKABLE QCoro::QmlTask refresh();
    // refresh()'s work, for C++ callers to await.
    QCoro::Task<> reload();
    // Starts the thread load and returns its work.
    Q_INVOKABLE QCoro::QmlTask reloadThreads();
    // Starts the thread load; returns at once.
    Q_INVOKABLE void fetchThreads();
    // Starts the session load; returns at once.
    Q_INVOKABLE void fetchSessions();
    // What a finished load does: stores the list in scene storage and shows it.
    void storeSessions(QList<Session> sessions);
    void storeThreads(QList<ChatThread> threads);

    // Makes `theme` the one every view of the library draws with, also views
    // made later (ChatTheme::install).
    static void setTheme(std::shared_ptr<ChatTheme> theme);
    ChatTheme *themeObject() const { return m_theme.get(); }
    void setThemeObject(ChatTheme *theme);
    // Setting it registers the theme given to the view (if any) in it.
    Container &container() const { return *m_container; }
    void setContainer(Container &container);

    // Navigation values: a shown session (by row), a loaded thread (by index);
    // undefined out of range.
    Q_INVOKABLE QVariant sessionValue(int visibleRow) const;
    Q_INVOKABLE QVariant threadValue(int index) const;
    // A chat screen's arguments for a Session or ChatThread value (see
    // ChatViewArguments) as a map: companyId, threadId, sessionId, userId,
    // transferId, header, description, icon; empty for anything else.
    Q_INVOKABLE QVariantMap arguments(const QVariant &value) const;
    // The chat state of a chat screen for a Session or ChatThread value, owned
    // by `owner`; null for anything else. Sends and connects nothing.
    Q_INVOKABLE QObject *makeChatModel(const QVariant &value, QObject *owner) const;
    // How many placeholder rows a screen of this height holds.
    Q_INVOKABLE static int sampleCount(qreal screenHeight) { return int(Session::sampleCount(screenHeight)); }
    // "вчера", "5 минут назад": a session time relative to now.
    Q_INVOKABLE static QString timeText(const QDateTime &date);

Q_SIGNALS:
    void contentChanged();
    void searchTextChanged();
    void threadsChanged();
    void themeChanged();
    void containerChanged();
    // A refresh ended with its session load failed (and not replaced by a newer one).
    void refreshFailed();

private:
    // Each starts its load now; its task ends with it: true when the load
    // failed and was the newest of its list.
    QCoro::Task<bool> loadSessions();
    QCoro::Task<bool> loadThreads();
    std::optional<ChatModel::Parameters> parameters(const QVariant &value) const;
    void loadStarted();
    void loadEnded();
    void userSwitched();
    QVariantList threadsVariant() const;
    QVariant containerVariant() const;
    void setContainerVariant(const QVariant &container);

    std::shared_ptr<SceneStorage> m_storage;
    std::shared_ptr<ChatTheme> m_theme;
    Container *m_container = &Container::shared();
    VisibleSessionsModel m_visible;
    QList<ChatThread> m_threads;
    QString m_searchText;
    int m_loads = 0;
    int m_threadLoads = 0;
    bool m_appeared = false;
    // The first loads (of this user) have ended: the skeleton is done with.
    bool m_settled = false;
    bool m_sessionsFailed = false;
    bool m_threadsFailed = false;
    quint64 m_sessionsGeneration = 0;
    quint64 m_threadsGeneration = 0;
    class ReloadRun;
    std::shared_ptr<ReloadRun> m_reload;
};

// The view layer's maker of the root view for MainMivoraChatSDK::ChatContentView
// (registered when the application starts).
MIVORA_EXPORT QQuickItem *makeMivoraContentView(const ChatContentViewArguments &arguments);

} // namespace mivora

Q_DECLARE_METATYPE(mivora::Container *)
