#pragma once
// A form with fields, built through the fake runtime system over loopback.

#include <QApplication>
#include <QKeyEvent>

#include "core/tree/ControllerUI.h"
#include "fields/edit/FLineEdit.h"
#include "tests/windows/WindowsTestSupport.h"

// One key per character, as a keyboard types: a character beyond the 16-bit plane comes in one key.
inline void typeText(QWidget* target, const QString& text)
{
    for (const char32_t character : text.toUcs4()) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&character, 1));
        QApplication::sendEvent(target, &press);
    }
}

// Queues the action event of the node and answers what the client sends until that event went through:
// the client lives, and a runtime that changed its tree meanwhile is still answered.
inline bool actionGoesThrough(TestApplication& app, int actionId)
{
    app.view().eventQueue().queueActionEvent(app.node(actionId));
    const QString action = QStringLiteral("{ ActionEvent 0 { { idRef \"%1\"} } }").arg(actionId);
    for (int serial = 9000; serial < 9020; ++serial) {
        const QString sent = app.zre().readEvent();
        if (sent.isEmpty())
            return false;
        app.zre().sendCommand(QStringLiteral("om %1 {}\n").arg(serial));
        if (sent.contains(action))
            return true;
    }
    return false;
}

// An application whose connection uses the given character set.
class FieldApplication : public TestApplication
{
public:
    FieldApplication(ClientHarness& client, const QString& encoding)
        : TestApplication(client, metaFor(encoding))
    {}

    FLineEdit* lineEdit(const QString& name) const
    {
        const Node* window = node(1);
        return window && window->widget() ? window->widget()->findChild<FLineEdit*>(name) : nullptr;
    }

private:
    static FakeZre::Meta metaFor(const QString& encoding)
    {
        FakeZre::Meta meta;
        meta.encoding = encoding;
        return meta;
    }
};

// An interactive application with Window 1 "w", Form 2, Grid 5 and the given fields, focus on field 3,
// a plain Action 9 whose event the tests send, and the given further actions.
inline QString fieldTree(const QString& fields, const QString& actions = QString())
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} "
                          "{currentWindow \"1\"} {focus \"3\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} "
                          "{{Grid 5 {} {%1}}}}}} {Action 9 {{name \"accept\"}} {}} %2}}}\n")
        .arg(fields, actions);
}

// A FormField with its decoration.
inline QString formField(int id, const QString& colName, const QString& fieldAttributes, const QString& tag,
                         const QString& decorationAttributes, int posY = 0)
{
    return QStringLiteral("{FormField %1 {{colName \"%2\"} %3} {{%4 %5 {{posY \"%6\"} {posX \"0\"} {width \"10\"} "
                          "%7} {}}}}")
        .arg(id)
        .arg(colName, fieldAttributes, tag)
        .arg(id + 100)
        .arg(posY)
        .arg(decorationAttributes);
}
