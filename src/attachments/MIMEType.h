#pragma once

#include "core/Error.h"
#include "core/ErrorAlertConvertible.h"
#include "core/Export.h"

#include <QList>
#include <QString>

#include <concepts>
#include <optional>

namespace mivora {

// The error of a file type the table does not hold; `type` is the text looked up, lower
// case. A plain value; any thread.
class MIVORA_EXPORT TypeError : public Error, public ErrorAlertConvertible
{
public:
    [[noreturn]] void raise() const override { throw *this; }
    enum class Kind { invalidMimeType };

    static TypeError invalidMimeType(QString type);

    Kind kind() const { return Kind::invalidMimeType; }
    const QString &type() const { return m_type; }
    // "invalidMimeType(\"<type>\")"
    QString description() const override;

    // "Invalid MIME type"
    QString errorTitle() const override;
    // "The provided MIME type: <type> is invalid."
    QString errorMessage() const override;
    // "OK"
    QString errorButtonText() const override;

private:
    explicit TypeError(QString type);

    QString m_type;
};

// The fixed table of 94 file types: one of five kinds, each carrying a case of its own
// enumeration whose raw value (the case name) is a file extension. The table is built
// once and never changes; any thread.
class MIVORA_EXPORT MIMEType
{
public:
    enum class Kind { application, audio, image, text, video };

    // Cases in table order; the raw value is the case name ("x7z", not 7z).
    // clang-format off
    enum class Application {
        ai, atom, bin, crt, cco, deb, der, dll, dmg, doc, docx, ear, eot, eps, exe, hqx, img, iso, jar,
        jardiff, jnlp, js, json, kml, kmz, m3u8, msi, msm, msp, pdb, pdf, pem, pl, pm, ppt, pptx, prc, ps,
        rar, rpm, rss, rtf, run, sea, sit, swf, war, tcl, wmlc, woff, x7z, xhtml, xls, xlsx, xpi, xspf, zip,
    };
    enum class Audio { kar, m4a, midi, mp3, ogg, ra };
    enum class Image { bmp, gif, ico, jpeg, jng, png, svg, tiff, wbmp, webp };
    enum class Text { plain, css, htc, html, jad, mathml, xml, wml };
    enum class Video { asf, asx, avi, flv, m4v, mng, mp4, mpeg, mov, ts, video3gpp, webm, wmv };
    // No kind carries an archive: the lookup never yields one.
    enum class Archive { gzip, zip };
    // clang-format on

    MIMEType(Application value);
    MIMEType(Audio value);
    MIMEType(Image value);
    MIMEType(Text value);
    MIMEType(Video value);

    // The first value of allCases whose raw value, or else whose id, equals `text` lower
    // cased (Unicode, no locale); nothing else is done to the text, so ".pdf" and
    // "a.pdf" are refused. Throws TypeError carrying the lower-cased text.
    static MIMEType fromPathExtension(const QString &text);
    // fromPathExtension, nothing where it throws.
    static std::optional<MIMEType> fromRawValue(const QString &text);
    // The 94 values: every application case in order, then audio, image, text, video.
    static const QList<MIMEType> &allCases();

    Kind kind() const { return m_kind; }
    // The carried case's raw value ("pdf").
    QString rawValue() const;
    // The MIME text: the kind, "/", the carried case's id ("application/pdf").
    QString id() const;
    // The carried case when it is an E.
    template<class E> std::optional<E> carried() const
    {
        if (caseKind<E>() != int(m_kind))
            return std::nullopt;
        return E(m_index);
    }

    // Of the nested enumerations: the raw value (the case name), the id (the subtype:
    // "octet-stream" for bin), the case with exactly this raw value (case-sensitive) and
    // every case in order.
    template<class E> static QString rawValue(E value) { return caseRawValue(caseKind<E>(), int(value)); }
    template<class E> static QString id(E value) { return caseId(caseKind<E>(), int(value)); }
    template<class E> static std::optional<E> fromRawValue(const QString &text)
    {
        const int index = caseIndex(caseKind<E>(), text);
        return index < 0 ? std::nullopt : std::optional<E>(E(index));
    }
    template<class E> static QList<E> allCases()
    {
        QList<E> cases;
        for (int i = 0; i < caseCount(caseKind<E>()); ++i)
            cases.append(E(i));
        return cases;
    }

    friend bool operator==(const MIMEType &, const MIMEType &) = default;

private:
    // The case enumerations by number: the five kinds, then 5 for archives.
    static constexpr int archive = 5;
    template<class E> static constexpr int caseKind()
    {
        if constexpr (std::same_as<E, Application>)
            return int(Kind::application);
        else if constexpr (std::same_as<E, Audio>)
            return int(Kind::audio);
        else if constexpr (std::same_as<E, Image>)
            return int(Kind::image);
        else if constexpr (std::same_as<E, Text>)
            return int(Kind::text);
        else if constexpr (std::same_as<E, Video>)
            return int(Kind::video);
        else if constexpr (std::same_as<E, Archive>)
            return archive;
        else
            static_assert(std::same_as<E, Archive>, "not a case enumeration of MIMEType");
    }
    static QString caseRawValue(int kind, int index);
    static QString caseId(int kind, int index);
    static int caseIndex(int kind, const QString &rawValue);
    static int caseCount(int kind);

    MIMEType(Kind kind, int index);

    Kind m_kind;
    int m_index;
};

} // namespace mivora
