/*
 * Expands a shortcut's command template in one left-to-right pass: %NAME% references become
 * environment values, listed placeholders become their texts, and a backslash that starts a run
 * escapes the next character. expandEnvironment runs the pass with no placeholders. expandCommand
 * first works out the port, address, display, computer and front-end identifiers, then builds the
 * placeholder list from them. Text that is put in is appended to the result and never scanned
 * again.
 */
#include "shell/shortcuts/CommandExpansion.h"

#include <QList>
#include <utility>

#include "core/monitor/Monitor.h"
#include "platform/UserName.h"

namespace {
using Placeholders = QList<std::pair<QString, QString>>;

// The display number given to the runtime is the port minus this.
constexpr int displayBase = 6400;
const QString loopback = QStringLiteral("127.0.0.1");

// An empty name (from "%%") or an unset variable gives the reference back as written, so "%FOO%"
// with FOO unset stays "%FOO%".
QString variable(const QString& name)
{
    const QByteArray key = name.toLocal8Bit();
    if (name.isEmpty() || !qEnvironmentVariableIsSet(key.constData()))
        return QStringLiteral("%") + name + QStringLiteral("%");
    return QString::fromLocal8Bit(qgetenv(key.constData()));
}

// The placeholder at the position (the first of the list that matches, so
// that a longer one goes before its prefix), or null.
const std::pair<QString, QString>* placeholderAt(const QString& text, qsizetype position,
                                                 const Placeholders& placeholders)
{
    // The order of the list decides overlaps: "@ZELNT2" must come before "@ZELNT" and "@FEID2"
    // before "@FEID", or the shorter one would match and leave a stray "2".
    for (const auto& placeholder : placeholders)
        if (QStringView(text).sliced(position).startsWith(placeholder.first))
            return &placeholder;
    return nullptr;
}

QString expand(const QString& text, const Placeholders& placeholders)
{
    QString result;
    // At the start, after a reference and after an escape a backslash
    // escapes; inside a run of text it is copied as it is (paths).
    bool runStart = true;
    qsizetype position = 0;
    while (position < text.size()) {
        const QChar c = text.at(position);
        // A backslash as the last character has nothing to escape: nothing is appended and the
        // loop ends, so it is dropped.
        if (runStart && c == u'\\') {
            if (position + 1 < text.size())
                result += text.at(position + 1);
            position += 2;
        } else if (c == u'%') {
            const qsizetype close = text.indexOf(u'%', position + 1);
            // With no closing "%", the rest is copied unchanged, with no placeholder or escape
            // expanded in it.
            if (close < 0) {
                result += QStringView(text).sliced(position);
                break;
            }
            result += variable(text.mid(position + 1, close - position - 1));
            position = close + 1;
            runStart = true;
        } else if (const auto* placeholder = placeholderAt(text, position, placeholders)) {
            result += placeholder->second;
            position += placeholder->first.size();
            // A placeholder that expands to nothing, such as an empty user, leaves runStart as it
            // was, so a backslash after it still escapes.
            runStart = runStart && placeholder->second.isEmpty();
        } else {
            result += c;
            ++position;
            runStart = false;
        }
    }
    // Trimming also strips white space that a variable or placeholder put at either end.
    return result.trimmed();
}
} // namespace

QString expandEnvironment(const QString& text)
{
    return expand(text, {});
}

QString expandCommand(const Monitor& monitor, const QString& command, const QString& forwardedPort, const QString& user,
                      const QString& computerName, const QString& clientAddress)
{
    const QString port = !forwardedPort.isEmpty() ? forwardedPort : QString::number(monitor.port());
    const QString address = !clientAddress.isEmpty() ? clientAddress : loopback;
    // For example, port 6410 gives display "10".
    const QString display = QString::number(port.toInt() - displayBase);
    // Only a null name falls back: an empty but non-null one is kept and expands to nothing.
    const QString computer = !computerName.isNull() ? computerName : QStringLiteral("localhost");
    const QString id = monitor.frontEndID();
    const QString id2 = monitor.frontEndID2();
    const auto script = [&](const char* pattern) {
        return QString::fromLatin1(pattern).arg(address, display, id, id2);
    };
    // Longer names go before their prefixes ("@ZELNT2", "@ZELNT", "@ZELCSH", "@ZELKSH" before
    // "@ZEL"); "@USR" and "@USER" differ at their fourth letter, so their order does not matter.
    const Placeholders placeholders = {
        {QStringLiteral("@ZELNT2"),
         script("set ZELSERVER=%1:%2 && set ZELGUI=1 && set _ZELFEID=%3 && set _ZELFEID2=%4")},
        {QStringLiteral("@ZELNT"),
         script("set \"ZELSERVER=%1:%2\" && set \"ZELGUI=1\" && set \"_ZELFEID=%3\" && set \"_ZELFEID2=%4\"")},
        {QStringLiteral("@ZELCSH"),
         script("setenv ZELSERVER \"%1:%2\"; setenv ZELGUI 1; setenv _ZELFEID %3; setenv _ZELFEID2 %4")},
        {QStringLiteral("@ZELKSH"), script("ZELSERVER=\"%1:%2\"; export ZELSERVER; ZELGUI=1; export ZELGUI; "
                                           "_ZELFEID=%3; export _ZELFEID; _ZELFEID2=%4; export _ZELFEID2")},
        {QStringLiteral("@SRVNUM"), display},
        {QStringLiteral("@ZEL"), script("ZELSERVER=%1:%2; export ZELSERVER; ZELGUI=1; export ZELGUI; "
                                        "_ZELFEID=%3; export _ZELFEID; _ZELFEID2=%4; export _ZELFEID2")},
        {QStringLiteral("@PORT"), port},
        {QStringLiteral("@USR"), platform::userName()},
        {QStringLiteral("@USER"), user},
        {QStringLiteral("@IP"), address},
        {QStringLiteral("@COMPUTER"), computer},
        {QStringLiteral("@E_SRV"), QStringLiteral("export ZELSERVER")},
        {QStringLiteral("@4GLSRVVER"), Monitor::version()},
        {QStringLiteral("@FEID2"), id2},
        {QStringLiteral("@FEID"), id},
    };
    return expand(command, placeholders);
}
