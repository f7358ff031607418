#pragma once
// The module "debugger": reads and sets the active window by its object path,
// for automated tests. Function names are compared in lower case.

#include <QTimer>

#include "core/protocol/FrontCallModule.h"

class FCDebugger : public FrontCallModule
{
    Q_OBJECT
public:
    static constexpr int retryInterval = 300;

    explicit FCDebugger(FrontCallRegistry* registry);

    void dispatch(const QString& functionName) override;

public Q_SLOTS:
    // Activates the remembered window once it exists.
    void timerfunc();

private:
    void setActiveWindow();
    void activateCurrentWindow();

    QString m_Path;
    QTimer m_Timer;
};
