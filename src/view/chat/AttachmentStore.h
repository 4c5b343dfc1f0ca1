#pragma once

#include "core/Export.h"
#include "platform/picker/UniformType.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace mivora {

// The local files of picked attachments, kept until their upload is done: a
// "picks" folder in the app-private Documents folder (0700), one fresh
// subfolder per stored file, so two picks of one name never meet and nothing
// stored is replaced. Files are written whole (FileWriter) with mode 0600.
//
// The name on disk is the given name made one safe component (safeFileName)
// and cut to 255 bytes, its extension kept (shortFileName); callers keep the
// given name as the attachment's file name. When a write fails, one more is tried in a
// fresh subfolder, the name given the type's extension when its own does not
// name a type of that kind ("scan" of a PDF is tried as "scan.pdf").
//
// Every step is logged on the global logger. Synchronous, blocking file I/O:
// call on a worker thread (any thread).
class MIVORA_EXPORT AttachmentStore
{
public:
    // Files under `root`; defaultRoot() unless given.
    explicit AttachmentStore(QString root = defaultRoot());

    // "picks" in the app-private Documents folder; empty when there is none.
    static QString defaultRoot();
    QString root() const { return m_root; }

    // Writes `data` as `lastPathComponent` of `type`; the file's URL once it
    // is complete on disk, nothing when it could not be written (the reasons
    // logged). Never throws.
    std::optional<QUrl> store(const QByteArray &data, const QString &lastPathComponent, const UniformType &type) const;

    // Whether `url` is a file in one of this store's subfolders.
    bool owns(const QUrl &url) const;
    // Removes a file this store wrote, with its subfolder; anything else is
    // left alone. False when nothing was removed.
    bool discard(const QUrl &url) const;

    // `name` as the file name written: one safe component of at most 255
    // UTF-8 bytes, keeping its extension when it is short.
    static QString diskName(const QString &name);
    // `name` as the second try writes it: with `type`'s preferred extension
    // when the name's own extension is not of that type.
    static QString nameConforming(const QString &name, const UniformType &type);

    // Asked before each file is written with the name it gets on disk; false
    // fails that write as a full or refusing file system would (tests).
    using WriteCheck = std::function<bool(const QString &diskName)>;
    void setWriteCheck(WriteCheck check) { m_writeCheck = std::move(check); }

private:
    // The root, made private; nothing (logged) when it cannot be.
    std::optional<QString> documentDirectory(const QString &key) const;
    // A fresh subfolder with `name` in it; the file's URL once committed.
    std::optional<QUrl> write(const QString &directory, const QString &name, const QByteArray &data,
        QString *failure) const;

    QString m_root;
    WriteCheck m_writeCheck;
};

} // namespace mivora
