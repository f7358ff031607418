#pragma once
// Calls the functions of extension modules: shared libraries loaded by name
// through the Monitor's module table, given the front-end callback record.

#include "core/protocol/FrontCallModule.h"

class ExtensionCaller : public FrontCallModule
{
    Q_OBJECT
public:
    using FrontCallModule::FrontCallModule;

    void callExtensionFunction(const QString& moduleName, const QString& functionName, int returnCount);

private:
    void pushParameters();
    void collectResults(const QString& status, int returnCount);
};
