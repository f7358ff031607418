#pragma once
// Reads one command text of the ZRE and applies it to the application's tree.

#include <QString>

#include "core/protocol/WordPool.h"
#include "core/tree/Node.h"

class Controller;
class View;

class CommandParser
{
public:
    enum Token { End, OpenBrace, CloseBrace, String, Number, Word };

    // The deepest a node may stand in a tree (the root stands at 0), so that a
    // hostile stream cannot exhaust the stack.
    static constexpr int maxNesting = 512;

    CommandParser(Controller* controller, View* view);

    bool parse(const QString& command);
    // Starts reading a text token by token, without applying anything.
    void start(const QString& command);
    Token nextToken();
    QString tokenText() const { return m_Token; }
    // Why the last parse failed, for the log.
    QString error() const { return m_Error; }

private:
    bool parseOm();
    bool parseMeta();
    bool parseOrder();
    // Makes a node and its subtree at the given depth; the id, or -1 on failure.
    int appendNode(Node* parent, int depth, bool top);
    static int depthOf(const Node* node);
    bool updateNode(const QString& id);
    bool removeNode(const QString& id);
    Token parseAttributes(AttributeMap& attributes);
    bool fail(const QString& reason);

    // The attribute names and tags the nodes keep, one copy each.
    WordPool m_Words;
    QString m_Token;
    qsizetype m_Position = 0;
    View* m_View;
    Controller* m_Controller;
    qsizetype m_Length = 0;
    QString m_Command;
    QString m_Error;
};

QString unescapeValue(const QString& text);
