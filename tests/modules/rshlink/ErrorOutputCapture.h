#pragma once
// The process's error output written to a file for a scope, for checking
// what a module wrote there.

#include <QByteArray>
#include <QTemporaryFile>

class ErrorOutputCapture
{
public:
    ErrorOutputCapture();
    // Puts the error output back.
    ~ErrorOutputCapture();
    ErrorOutputCapture(const ErrorOutputCapture&) = delete;
    ErrorOutputCapture& operator=(const ErrorOutputCapture&) = delete;

    // What was written so far.
    QByteArray written();

private:
    QTemporaryFile m_File;
    int m_Saved = -1;
};
