#pragma once
// Base of the front-call modules of an application: reads the parameters of
// the call in progress and answers it through the registry.

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class FrontCallRegistry;
class Node;
class View;

class FrontCallModule : public QObject
{
    Q_OBJECT
public:
    explicit FrontCallModule(FrontCallRegistry* registry);

    // Runs the named function; an unknown name gives status "-1", a wrong
    // number of parameters "-3".
    virtual void dispatch(const QString& functionName);

protected:
    static constexpr int anyCount = -1;
    // Adds a function that takes from minCount to maxCount parameters.
    void addFunction(const QString& name, int minCount, int maxCount, std::function<void()> run);
    void addFunction(const QString& name, int count, std::function<void()> run)
    {
        addFunction(name, count, count, std::move(run));
    }

    FrontCallRegistry* registry() const { return m_Registry; }
    View& view() const;
    // The parameter node at the index (0 is the first), or null.
    Node* parameter(int index) const;
    int parameterCount() const;
    // The "value" of parameter index; null when there is none.
    QString value(int index) const;
    // Whether the parameter's "isNull" is exactly "0".
    bool isNotNull(int index) const;

    // Runs a dialog that answers the call once the user closed it, in its turn among the client's
    // boxes (Controller::runDialogInTurn); when no more boxes may wait, the call fails at once.
    void runDialog(std::function<void()> dialog);

    void sendResult(const QString& status);
    // Status "0" with one returned value.
    void sendValue(int index, const QString& dataType, bool isNull, const QString& value);
    void sendInteger(int index, int value);
    void sendString(int index, const QString& value);

private:
    struct Function
    {
        int minCount;
        int maxCount;
        std::function<void()> run;
    };

    FrontCallRegistry* m_Registry;
    QHash<QString, Function> m_Functions;
};
