/*
 * Turns key names from the ZRE into keyName's canonical text and into displayable key sequences.
 * normalizeKeyName splits a name at its dashes and maps each part through piecesOfPart. That
 * function tries named keys, function keys and modifiers, then falls back to Qt's portable key
 * text. The resulting pieces are sorted and joined again. acceleratorDisplayText rewrites the
 * ZRE's words into Qt's portable names before parsing.
 */
#include "core/tree/KeyNames.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

#include "core/tree/ControllerUI.h"

namespace {
const QHash<QString, int>& namedKeys()
{
    // Parts found here go to keyName as key codes instead of being parsed by QKeySequence.
    static const QHash<QString, int> keys = {
        {QStringLiteral("ESCAPE"), Qt::Key_Escape}, {QStringLiteral("TAB"), Qt::Key_Tab},
        {QStringLiteral("RETURN"), Qt::Key_Return}, {QStringLiteral("ENTER"), Qt::Key_Enter},
        {QStringLiteral("INSERT"), Qt::Key_Insert}, {QStringLiteral("DELETE"), Qt::Key_Delete},
        {QStringLiteral("HOME"), Qt::Key_Home},     {QStringLiteral("END"), Qt::Key_End},
        {QStringLiteral("LEFT"), Qt::Key_Left},     {QStringLiteral("UP"), Qt::Key_Up},
        {QStringLiteral("RIGHT"), Qt::Key_Right},   {QStringLiteral("DOWN"), Qt::Key_Down},
        {QStringLiteral("PRIOR"), Qt::Key_PageUp},  {QStringLiteral("NEXT"), Qt::Key_PageDown},
        {QStringLiteral("MINUS"), Qt::Key_Minus},   {QStringLiteral("SPACE"), Qt::Key_Space},
    };
    return keys;
}

const QHash<QString, Qt::KeyboardModifier>& modifierNames()
{
    static const QHash<QString, Qt::KeyboardModifier> names = {
        {QStringLiteral("CONTROL"), Qt::ControlModifier},
        {QStringLiteral("ALT"), Qt::AltModifier},
        {QStringLiteral("SHIFT"), Qt::ShiftModifier},
    };
    return names;
}

bool isFunctionKey(const QString& part)
{
    bool ok = false;
    // F followed by a positive decimal number: F1 and F12 qualify, while F, F0 and FX do not. A
    // part that qualifies is kept exactly as written.
    return part.size() > 1 && part.at(0) == QLatin1Char('F') && part.mid(1).toInt(&ok, 10) > 0 && ok;
}

// The pieces of keyName's text for one key or modifier, without their dashes.
QStringList keyNamePieces(int key, Qt::KeyboardModifiers modifiers)
{
    // Empty parts are skipped, so a dash at either end of keyName's text adds no piece.
    return keyName(key, modifiers).split(QLatin1Char('-'), Qt::SkipEmptyParts);
}

QStringList piecesOfPart(const QString& part)
{
    if (const auto key = namedKeys().constFind(part); key != namedKeys().constEnd())
        return keyNamePieces(*key, Qt::NoModifier);
    if (isFunctionKey(part))
        return {part};
    if (const auto modifier = modifierNames().constFind(part); modifier != modifierNames().constEnd())
        return keyNamePieces(0, *modifier);
    const QKeySequence sequence = QKeySequence::fromString(part, QKeySequence::PortableText);
    // Text that QKeySequence cannot read, or reads as an unknown key, is kept as written and still
    // compares by that text.
    if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown)
        return {part};
    QStringList pieces;
    // A parsed sequence may hold several keys; each one adds the pieces keyName gives for its key
    // and modifiers.
    for (int i = 0; i < sequence.count(); ++i)
        pieces += keyNamePieces(sequence[i].key(), sequence[i].keyboardModifiers());
    return pieces;
}
} // namespace

QString normalizeKeyName(const QString& name)
{
    // Upper-casing first lets lower- or mixed-case names match the tables, whose keys are all
    // upper case.
    QStringList parts = name.toUpper().split(QLatin1Char('-'), Qt::SkipEmptyParts);
    std::sort(parts.begin(), parts.end());
    // keyName sorts its pieces with the modifiers in mixed case ("Control",
    // "Shift"); sorting the same pieces the same way makes both forms agree
    // for every key, also where upper-case order differs (SPACE and SHIFT).
    QStringList pieces;
    for (const QString& part : std::as_const(parts))
        pieces += piecesOfPart(part);
    std::sort(pieces.begin(), pieces.end());
    // Example: "shift-f1" gives the parts F1 and SHIFT. F1 stays as it is, and SHIFT gives
    // keyName's Shift. Sorted, each piece takes a trailing dash, and the result is upper-cased to
    // F1-SHIFT-.
    QString canonical;
    for (const QString& piece : std::as_const(pieces))
        canonical += piece + QLatin1Char('-');
    return canonical.toUpper();
}

QKeySequence acceleratorDisplayText(const QString& keyName)
{
    static const QList<std::pair<QString, QString>> replacements = {
        {QStringLiteral("CONTROL-"), QStringLiteral("Ctrl+")},
        {QStringLiteral("SHIFT-"), QStringLiteral("Shift+")},
        {QStringLiteral("ALT-"), QStringLiteral("Alt+")},
        {QStringLiteral("TAB"), QStringLiteral("Tab")},
        {QStringLiteral("ESCAPE"), QStringLiteral("Esc")},
        {QStringLiteral("BACKSPACE"), QStringLiteral("Backspace")},
        {QStringLiteral("ENTER"), QStringLiteral("Enter")},
        {QStringLiteral("RETURN"), QStringLiteral("Return")},
        {QStringLiteral("DELETE"), QStringLiteral("Del")},
        {QStringLiteral("INSERT"), QStringLiteral("Ins")},
        {QStringLiteral("HOME"), QStringLiteral("Home")},
        {QStringLiteral("END"), QStringLiteral("End")},
        {QStringLiteral("PRIOR"), QStringLiteral("PgUp")},
        {QStringLiteral("NEXT"), QStringLiteral("PgDown")},
        {QStringLiteral("UP"), QStringLiteral("Up")},
        {QStringLiteral("DOWN"), QStringLiteral("Down")},
        {QStringLiteral("LEFT"), QStringLiteral("Left")},
        {QStringLiteral("RIGHT"), QStringLiteral("Right")},
    };
    // Replacements run in the listed order on plain substrings: CONTROL-SHIFT-F12 becomes
    // Ctrl+Shift+F12 before QKeySequence reads it as portable text.
    QString text = keyName;
    for (const auto& [from, to] : replacements)
        text.replace(from, to);
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}
