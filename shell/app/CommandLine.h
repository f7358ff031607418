#pragma once
// The command line: what a start asks for, and what it hands to an instance
// that already runs.

#include <QString>
#include <QStringList>

#include "shell/app/MonitorArgs.h"

// A switch as it was given: its letter and the name it was written with.
struct GivenSwitch
{
    int letter;
    QString name;
};

struct StartRequest
{
    // A usage condition: asked for with -h, or an error in the arguments.
    enum class Usage { None, Asked, Error };

    MonitorArgs args;
    // With a usage condition args hold their defaults and help.
    Usage usage = Usage::None;
    // After an error: the switch at fault and why, in one line.
    QString usageError;
    bool newInstance = false;
    bool minimized = false;
    bool startShortcut = false;
    QString shortcutName;
    bool directConnection = false;
    QString user;
    QString host;
    QString password;
    QString command;
    QString type = QStringLiteral("SSH");
    // Every switch taken, in order.
    QList<GivenSwitch> given;
};

// Parses the program's arguments (the first is the program itself). Parsing
// stops at the first usage condition; nothing parsed is kept then.
StartRequest parseCommandLine(const QStringList& arguments);

// Overwrites the values of -P in the program's own arguments, which every
// user of the machine can read for as long as it runs; the parsed request
// keeps them. Call after parseCommandLine.
void erasePasswords(int argc, char** argv);

// What a start sends to the running instance.
struct HandOver
{
    // Null: nothing is sent and the start just ends.
    QString message;
    // Whether the debug output reports the running instance once it accepted.
    bool announce = false;
    // The switches given that the running instance is not told of, each
    // once, as they were written.
    QStringList dropped;
};
HandOver handOverFor(const StartRequest& request);

// The usage text of the about box, translated in the about box's context:
// every switch the program takes.
QString usageText();
