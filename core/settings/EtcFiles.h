#pragma once
// The etc directory beside the program's directory, which holds the
// catalogues and the files the client keeps (hosts.xml, config.xml). When
// the program is installed where its user cannot write, the files the client
// writes go to the user's own configuration directory instead, and are read
// from there first.

#include <QString>

class EtcFiles
{
public:
    // The etc directory, ending in "/": the program's directory plus "/../etc/".
    static QString directory();
    // Puts the etc directory elsewhere (a relocated installation, tests);
    // an empty path restores the one beside the program.
    static void setDirectory(const QString& path);
    // The user's own directory for the files the etc directory cannot take.
    static QString userDirectory();
    // Creates the etc directory when it is missing.
    static void createDirectory();

    // Where to read the named file from.
    static QString readPath(const QString& name);
    // Where to write the named file to.
    static QString writePath(const QString& name);

private:
    static bool isEtcWritable(const QString& name);
};
