#pragma once
// One expect-and-act rule of a terminal shortcut: when the terminal shows the
// expected text, the client does the action with its fields.

#include <QList>
#include <QString>
#include <QStringList>

#include "shell/shortcuts/StoredExtras.h"

struct ConnectionString
{
    // What the client does when the expected text comes.
    enum Action : int {
        AskValue = 0,
        DisplayMessage = 1,
        AskPassword = 2,
        SendPassword = 3,
        SendCommand = 4,
        ReturnString = 5,
        IgnoreString = 6,
        SendLogin = 7,
        ForwardedPort = 8,
        ShowTerminal = 9,
        HideTerminal = 10,
        TerminateTerminal = 11,
    };
    // A rule has at most this many fields.
    static constexpr int maxFields = 3;

    QString expected;
    int action = AskValue;
    QStringList fields;
    bool once = false;
    // What the rule's stored form held that the client does not use.
    StoredExtras extras = {};

    bool operator==(const ConnectionString&) const = default;
};

using ConnectionStrings = QList<ConnectionString>;

// The names under which config.xml and the settings store keep a rule's values.
namespace ruleNames {
QString expected();
QString action();
// "field1" to "field3".
QString field(int index);
QString once();
// One of the names above.
bool isKnown(const QString& name);
} // namespace ruleNames

// Empties the list and puts in the rules of a new terminal shortcut: send the
// password, then the command, and end on a refused login.
void addDefaultConnectionStrings(ConnectionStrings& list);
