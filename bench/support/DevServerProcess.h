#pragma once

// The devserver (devserver/server.js) started by a benchmark, on a free
// loopback port, with its certificate trusted by this process.

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace mivora::bench {

class DevServerProcess
{
public:
    // Starts the server with `arguments` beyond its port and data folder and
    // waits for it to listen; `port()` is 0 when it did not. `files` (name →
    // bytes) are written into its data folder first (a stored chat history:
    // "chat-history.json").
    explicit DevServerProcess(
        const QStringList &arguments = {}, const QHash<QString, QByteArray> &files = {});
    ~DevServerProcess();

    quint16 port() const { return m_port; }
    QString certificatePath() const { return m_cert; }
    // "https://127.0.0.1:<port>"
    QString origin() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_cert;
};

// The resident memory of this process (VmRSS) and its peak (VmHWM), in KiB.
long residentKb();
long peakResidentKb();
// Starts a new peak at the current resident size (false when the kernel cannot).
bool resetPeakResident();

} // namespace mivora::bench
