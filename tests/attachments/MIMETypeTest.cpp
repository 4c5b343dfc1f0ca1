/*
 * Checks the lookup from an extension or a MIME text to a typed MIME value, and the table behind
 * it. fromPathExtension ignores case, takes the first entry that matches and throws a TypeError
 * when none does, while fromRawValue reports a miss as an empty optional. Several entries share
 * one MIME text, so the order of the table decides results; the tests therefore also pin its size,
 * its ends and some neighbours.
 */
#include "attachments/MIMEType.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace mivora;
using App = MIMEType::Application;

TEST(MIMEType, FindsByExtensionOrMIMETextFirstMatchWinning)
{
    struct Case
    {
        const char *text;
        MIMEType type;
        // Null where only the case found is checked, not its MIME text.
        const char *id;
    };
    const Case cases[] = {
        {"PDF", App::pdf, "application/pdf"},
        {"application/pdf", App::pdf, "application/pdf"},
        {"APPLICATION/PDF", App::pdf, "application/pdf"},
        {"x7z", App::x7z, "application/x-7z-compressed"},
        {"video3gpp", MIMEType::Video::video3gpp, "video/3gpp"},
        {"zip", App::zip, "application/zip"},
        {"jpeg", MIMEType::Image::jpeg, "image/jpeg"},
        {"plain", MIMEType::Text::plain, "text/plain"},
        {"docx", App::docx, "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        // A MIME text that several cases share gives the first of them.
        {"application/postscript", App::ai, nullptr},
        {"application/octet-stream", App::bin, nullptr},
        {"application/x-x509-ca-cert", App::crt, nullptr},
        {"application/java-archive", App::ear, nullptr},
        {"application/x-pilot", App::pdb, nullptr},
        {"application/x-perl", App::pl, nullptr},
        {"audio/midi", MIMEType::Audio::kar, nullptr},
        {"video/x-ms-asf", MIMEType::Video::asf, nullptr},
    };
    for (const Case &c : cases) {
        const MIMEType found = MIMEType::fromPathExtension(QString::fromUtf8(c.text));
        EXPECT_EQ(found, c.type) << c.text;
        if (c.id) {
            EXPECT_EQ(found.id(), QString::fromUtf8(c.id)) << c.text;
        }
    }
    // The value found knows its own raw value, not the text it was searched by.
    EXPECT_EQ(MIMEType::fromPathExtension(QStringLiteral("application/octet-stream")).rawValue(), "bin");
    // This zip belongs to the application group, so asking it for an archive case gives nothing.
    EXPECT_EQ(MIMEType::fromPathExtension(QStringLiteral("zip")).carried<MIMEType::Archive>(), std::nullopt);
}

TEST(MIMEType, RefusesWhatTheTableDoesNotHold)
{
    struct Case
    {
        const char *text;
        // Null where the message is not compared.
        const char *message;
    };
    // The text is matched whole: a leading dot or a file name is not cut down to its extension,
    // and a group name alone is no match.
    const Case cases[] = {
        {"jpg", "The provided MIME type: jpg is invalid."},
        {"JPG", "The provided MIME type: jpg is invalid."},
        {"txt", nullptr},
        {"7z", nullptr},
        {"3gp", nullptr},
        {"mid", nullptr},
        {"htm", nullptr},
        {".pdf", nullptr},
        {"report.pdf", nullptr},
        {"image", nullptr},
        {"", "The provided MIME type:  is invalid."},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        try {
            MIMEType::fromPathExtension(text);
            // Reached only when the lookup did not throw.
            ADD_FAILURE() << c.text << " was found";
        } catch (const TypeError &error) {
            // The error carries the lowered text, so JPG is reported as jpg.
            EXPECT_EQ(error.type(), text.toLower());
            EXPECT_EQ(error.errorTitle(), "Invalid MIME type");
            EXPECT_EQ(error.errorButtonText(), "OK");
            if (c.message) {
                EXPECT_EQ(error.errorMessage(), QString::fromUtf8(c.message));
            }
        }
        EXPECT_EQ(MIMEType::fromRawValue(text), std::nullopt) << c.text;
    }
}

TEST(MIMEType, TableHoldsNinetyFourValuesThatFindThemselves)
{
    const QList<MIMEType> &all = MIMEType::allCases();
    ASSERT_EQ(all.size(), 94);
    EXPECT_EQ(&all, &MIMEType::allCases()) << "one shared table";
    QSet<QString> rawValues;
    for (const MIMEType &type : all) {
        rawValues.insert(type.rawValue());
        // Fails if an earlier entry has this raw value as its own or as its MIME text, since the
        // first match wins.
        EXPECT_EQ(MIMEType::fromPathExtension(type.rawValue()), type) << type.rawValue().toStdString();
    }
    // A set drops duplicates, so 94 here means that no two entries share a raw value.
    EXPECT_EQ(rawValues.size(), 94);
    EXPECT_EQ(all.first(), App::ai);
    // Indexes 56 and 57 pin the border between the application and the audio cases.
    EXPECT_EQ(all.at(56), App::zip);
    EXPECT_EQ(all.at(57), MIMEType::Audio::kar);
    EXPECT_EQ(all.last(), MIMEType::Video::wmv);
    // Table order, not alphabetical, in two places.
    EXPECT_EQ(MIMEType::allCases<App>().indexOf(App::cco), MIMEType::allCases<App>().indexOf(App::crt) + 1);
    EXPECT_EQ(MIMEType::allCases<App>().indexOf(App::tcl), MIMEType::allCases<App>().indexOf(App::war) + 1);
}

TEST(MIMEType, NestedCasesMatchExactly)
{
    EXPECT_EQ(MIMEType::fromRawValue<App>(QStringLiteral("pdf")), App::pdf);
    // Unlike fromPathExtension, the lookup within one group minds the case.
    EXPECT_EQ(MIMEType::fromRawValue<App>(QStringLiteral("PDF")), std::nullopt);
    EXPECT_EQ(MIMEType::rawValue(MIMEType::Video::video3gpp), "video3gpp");
    // The id of a bare case is the part after the slash; the group's prefix is missing.
    EXPECT_EQ(MIMEType::id(App::msp), "octet-stream");
    EXPECT_EQ(MIMEType::id(MIMEType::Text::jad), "vnd.sun.j2me.app-descriptor");
    EXPECT_EQ(MIMEType::id(MIMEType::Archive::gzip), "x-gzip");
    EXPECT_EQ(MIMEType::allCases<MIMEType::Archive>().size(), 2);
    EXPECT_EQ(MIMEType(MIMEType::Image::webp).carried<MIMEType::Image>(), MIMEType::Image::webp);
    EXPECT_EQ(MIMEType(MIMEType::Image::webp).carried<MIMEType::Video>(), std::nullopt);
}
