/*
 * Gives a new terminal shortcut its default rules and the fixed names under which a rule's values
 * are stored.
 */
#include "shell/shortcuts/ConnectionString.h"

#include <QCoreApplication>

void addDefaultConnectionStrings(ConnectionStrings& list)
{
    // Assignment replaces anything the list held. The refused-login rule's two fields are a
    // translated message and "error".
    list = {
        {QStringLiteral("password:"), ConnectionString::SendPassword, {}, true},
        {QStringLiteral("last login:"), ConnectionString::SendCommand, {}, true},
        {QStringLiteral("incorrect"),
         ConnectionString::TerminateTerminal,
         {QCoreApplication::translate("AddShortCutDlg", "Invalid user name/password"), QStringLiteral("error")},
         true},
    };
}

namespace ruleNames {
QString expected()
{
    return QStringLiteral("expected");
}

QString action()
{
    return QStringLiteral("action");
}

QString field(int index)
{
    return QStringLiteral("field%1").arg(index + 1);
}

QString once()
{
    return QStringLiteral("once");
}

bool isKnown(const QString& name)
{
    // Built on the first call only; field(0) to field(2) give "field1" to "field3".
    static const QStringList known = {expected(), action(), field(0), field(1), field(2), once()};
    return known.contains(name);
}
} // namespace ruleNames
