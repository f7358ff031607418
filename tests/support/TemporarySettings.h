#pragma once
// A settings store of its own for the test, in a temporary directory that
// goes with the object: nothing the test writes reaches the user's store.

#include <QTemporaryDir>

class TemporarySettings
{
public:
    TemporarySettings();
    ~TemporarySettings();
    TemporarySettings(const TemporarySettings&) = delete;
    TemporarySettings& operator=(const TemporarySettings&) = delete;

private:
    QTemporaryDir m_Directory;
};
