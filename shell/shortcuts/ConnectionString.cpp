#include "shell/shortcuts/ConnectionString.h"

#include <QCoreApplication>

void addDefaultConnectionStrings(ConnectionStrings& list)
{
    list = {
        {QStringLiteral("password:"), ConnectionString::SendPassword, {}, true},
        {QStringLiteral("last login:"), ConnectionString::SendCommand, {}, true},
        {QStringLiteral("incorrect"),
         ConnectionString::TerminateTerminal,
         {QCoreApplication::translate("AddShortCutDlg", "Invalid user name/password"), QStringLiteral("error")},
         true},
    };
}
