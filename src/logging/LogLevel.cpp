/*
 * Gives each log level its name, colour and symbols from one table, using the level's raw value as
 * the index.
 */
#include "logging/LogLevel.h"

namespace mivora {

namespace {

struct LevelRow
{
    const char *description;
    QRgb color;
    const char *emoji;
    char32_t symbol;
};

// By raw value.
constexpr LevelRow levelTable[] = {
    {"Success", qRgba(0x34, 0xc7, 0x59, 0xff), "party.popper.fill", 0x1014F5},
    {"Info", qRgba(0x00, 0xc7, 0xbe, 0xff), "stethoscope", 0x10077E},
    {"Warning", qRgba(0xff, 0xcc, 0x00, 0xff), "drop.triangle.fill", 0x100200},
    {"Error", qRgba(0xff, 0x3b, 0x30, 0xff), "delete.right.fill", 0x100197},
    {"Fatal", qRgba(0xff, 0x3b, 0x30, 0xff), "light.beacon.max.fill", 0x1014B1},
    {"Debug", qRgba(0xaf, 0x52, 0xde, 0xff), "apple.terminal.on.rectangle", 0x101E5B},
    {"Trace", qRgba(0, 0, 0, 0), "calendar.day.timeline.left", 0x100EE4},
};

// The rows must stay in the order of the enum: debug is 5 and picks the sixth row. The index is
// not checked, so the level must be one of the seven.
const LevelRow &row(LogLevel level)
{
    return levelTable[static_cast<int>(level)];
}

} // namespace

std::optional<LogLevel> logLevelFromRawValue(int rawValue)
{
    // The upper bound is the raw value of trace and must grow with the enum and the table.
    if (rawValue < 0 || rawValue > 6)
        return std::nullopt;
    return static_cast<LogLevel>(rawValue);
}

QString logLevelDescription(LogLevel level)
{
    return QString::fromLatin1(row(level).description);
}

QColor logLevelColor(LogLevel level)
{
    return QColor::fromRgba(row(level).color);
}

QString logLevelEmoji(LogLevel level)
{
    return QString::fromLatin1(row(level).emoji);
}

QString logLevelSymbol(LogLevel level)
{
    const char32_t codePoint = row(level).symbol;
    // These code points lie above 0xFFFF, so the one character takes two QChars and the string's
    // size is 2.
    return QString::fromUcs4(&codePoint, 1);
}

} // namespace mivora
