/*
 * Gives the front-call modules their shared machinery. A derived module registers functions, each
 * with a range of parameter counts. dispatch looks up the name and checks the count of the current
 * call's parameters before running it. The helpers read those parameters and answer through the
 * FrontCallRegistry, which holds them only while its own dispatch runs.
 */
#include "core/protocol/FrontCallModule.h"

#include "core/net/Controller.h"
#include "core/protocol/FrontCallRegistry.h"
#include "core/protocol/Names.h"
#include "core/tree/Node.h"

FrontCallModule::FrontCallModule(FrontCallRegistry* registry)
    : m_Registry(registry)
{}

void FrontCallModule::addFunction(const QString& name, int minCount, int maxCount, std::function<void()> run)
{
    // QHash::insert replaces an earlier function of the same name, so the last registration wins.
    m_Functions.insert(name, {minCount, maxCount, std::move(run)});
}

void FrontCallModule::dispatch(const QString& functionName)
{
    const auto found = m_Functions.constFind(functionName);
    if (found == m_Functions.constEnd()) {
        sendResult(frontCallWords::statusNoFunction);
        return;
    }
    const int count = parameterCount();
    // A minCount of anyCount skips the check whatever maxCount holds; for a range of 1 to 2, a
    // call with 3 parameters gets "-3" and run is never called.
    if (found->minCount != anyCount && (count < found->minCount || count > found->maxCount)) {
        sendResult(frontCallWords::statusFailed);
        return;
    }
    // run reads its parameters through the helpers below; they only see values while the
    // registry's dispatch is in progress.
    found->run();
}

View& FrontCallModule::view() const
{
    return m_Registry->controller()->view();
}

Node* FrontCallModule::parameter(int index) const
{
    const QList<Node*>& parameters = m_Registry->parameters();
    // An index outside the list gives null: with two parameters, index 2 or -1 both return
    // nullptr.
    return index >= 0 && index < parameters.size() ? parameters.at(index) : nullptr;
}

int FrontCallModule::parameterCount() const
{
    return int(m_Registry->parameters().size());
}

QString FrontCallModule::value(int index) const
{
    const Node* node = parameter(index);
    return node ? node->attribute(attrs::value) : QString();
}

bool FrontCallModule::isNotNull(int index) const
{
    const Node* node = parameter(index);
    // A missing parameter or attribute counts as null, because only the exact text "0" gives true.
    return node && node->attribute(attrs::isNull) == values::zero;
}

void FrontCallModule::runDialog(std::function<void()> dialog)
{
    Controller* controller = m_Registry->controller();
    // On success nothing is sent here; the answer comes later, from the dialog.
    if (controller->runDialogInTurn(std::move(dialog)))
        return;
    controller->logComment(QStringLiteral("front call failed: too many boxes wait already"));
    sendResult(frontCallWords::statusFailed);
}

void FrontCallModule::sendResult(const QString& status)
{
    m_Registry->sendResult(status);
}

void FrontCallModule::sendValue(int index, const QString& dataType, bool isNull, const QString& value)
{
    // The begin, add and finish steps must run in this order, since finishResult joins the header
    // and the values that the first two steps set.
    m_Registry->beginResult(frontCallWords::statusRan);
    m_Registry->addReturnValue(index, dataType, isNull, value);
    m_Registry->finishResult();
}

void FrontCallModule::sendInteger(int index, int value)
{
    sendValue(index, frontCallWords::INTEGER, false, QString::number(value));
}

void FrontCallModule::sendString(int index, const QString& value)
{
    sendValue(index, frontCallWords::STRING, false, value);
}
