/*
 * Reads one command text token by token and applies it to the View's node tree. parse accepts two
 * commands. om carries braced orders that append, update or remove nodes. meta carries handshake
 * items that go to the Controller. Every step reads through nextToken from the one cursor
 * m_Position over m_Command, so the calls must follow the text's order. fail keeps only the first
 * reason, with the position where it was reached. appendNode calls itself for each child, bounded
 * by maxNesting. What is left of a text can be handed to the Controller's holdRest when input is
 * held or the slice is used up.
 */
#include "core/protocol/CommandParser.h"

#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/View.h"

namespace {
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Only a blank or a brace ends a bare word or number; a newline does not.
bool endsWord(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('{') || c == QLatin1Char('}');
}

// A node id: digits that fit a non-negative int.
bool toId(const QString& text, int& id)
{
    // Digits beyond the range of int make toInt fail, so a very long number is no id.
    bool ok = false;
    id = text.toInt(&ok, 10);
    return ok && id >= 0;
}
} // namespace

CommandParser::CommandParser(Controller* controller, View* view)
    : m_View(view)
    , m_Controller(controller)
{}

CommandParser::Token CommandParser::nextToken()
{
    // Blanks, newlines and backslashes between tokens are skipped as separators.
    const QChar* text = m_Command.constData();
    while (m_Position < m_Length) {
        const QChar c = text[m_Position];
        if (c != QLatin1Char(' ') && c != QLatin1Char('\n') && c != QLatin1Char('\\'))
            break;
        ++m_Position;
    }
    if (m_Position >= m_Length)
        return End;
    const QChar first = text[m_Position];
    // A quoted string runs to the next matching quote that has an even number of backslashes
    // before it. The escapes stay in the token for unescapeValue. Example: "a\"b" gives the token
    // a\"b.
    if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
        const qsizetype start = m_Position + 1;
        qsizetype i = start;
        int backslashes = 0;
        while (i < m_Length && !(text[i] == first && backslashes % 2 == 0)) {
            // Each backslash adds to the run and any other character resets it. So two backslashes
            // before a quote leave that quote closing the string.
            backslashes = text[i] == QLatin1Char('\\') ? backslashes + 1 : 0;
            ++i;
        }
        m_Token = m_Command.mid(start, i - start);
        // A string that is never closed takes the rest of the text.
        m_Position = i < m_Length ? i + 1 : m_Length;
        return String;
    }
    if (first == QLatin1Char('{') || first == QLatin1Char('}')) {
        m_Token = first;
        ++m_Position;
        return first == QLatin1Char('{') ? OpenBrace : CloseBrace;
    }
    qsizetype i = m_Position;
    while (i < m_Length && isDigit(text[i]))
        ++i;
    // Digits count as a Number only when a blank, a brace or the end follows them; "12ab" is read
    // as one Word.
    if (i > m_Position && (i == m_Length || endsWord(text[i]))) {
        m_Token = m_Command.mid(m_Position, i - m_Position);
        m_Position = i;
        return Number;
    }
    // Inside a bare word, quotes and backslashes are ordinary characters.
    while (i < m_Length && !endsWord(text[i]))
        ++i;
    m_Token = m_Command.mid(m_Position, i - m_Position);
    m_Position = i;
    return Word;
}

bool CommandParser::fail(const QString& reason)
{
    // A failure deep in a nested node sets the message first. The callers' own fail calls on the
    // way out then leave it as it is.
    if (m_Error.isEmpty())
        m_Error = QStringLiteral("%1 at position %2").arg(reason, QString::number(m_Position));
    return false;
}

// Only the cursor and the error are reset; the last token's text stays until the next read.
void CommandParser::start(const QString& command)
{
    m_Command = command;
    m_Length = command.size();
    m_Position = 0;
    m_Error.clear();
}

bool CommandParser::parse(const QString& command)
{
    start(command);
    // A text beginning with FT is accepted as it is, without being read.
    if (command.startsWith(QLatin1String("FT")))
        return true;
    while (m_Position < m_Length) {
        // Nothing more runs of a connection that ended (a refused handshake).
        if (m_Controller && m_Controller->isClosed())
            return true;
        const Token token = nextToken();
        if (token == End)
            break;
        if (token != Word)
            return fail(QStringLiteral("command word expected"));
        // A text whose om comes before an authorised handshake closes the connection and fails.
        if (m_Token == QLatin1String("om")) {
            if (m_Controller && !m_Controller->isAuthorised()) {
                m_Controller->closeConnection();
                return fail(QStringLiteral("om before an authorised handshake"));
            }
            if (!parseOm())
                return false;
        } else if (m_Token == QLatin1String("meta")) {
            if (!parseMeta())
                return false;
            // A box of the handshake waits for its answer: the rest of the text waits with it.
            if (m_Controller->isInputHeld()) {
                // The rest begins past the newline that ends the meta command, the same character
                // the increment below would skip.
                m_Controller->holdRest(m_Command.mid(m_Position + 1));
                return true;
            }
        } else {
            return fail(QStringLiteral("unknown command \"%1\"").arg(m_Token));
        }
        ++m_Position; // the newline that ends the command
        // One received text may hold a great many commands: past its slice, the rest waits its turn.
        if (m_Controller && m_Position < m_Length && m_Controller->giveWayAfterSlice()) {
            m_Controller->holdRest(m_Command.mid(m_Position));
            return true;
        }
    }
    return true;
}

bool CommandParser::parseOm()
{
    // The layout is om N { {order ...} {order ...} }; each order is read by parseOrder inside its
    // own braces.
    if (nextToken() != Number)
        return fail(QStringLiteral("om: number expected"));
    if (nextToken() != OpenBrace)
        return fail(QStringLiteral("om: \"{\" expected"));
    for (;;) {
        const Token token = nextToken();
        if (token == CloseBrace)
            return true;
        if (token != OpenBrace)
            return fail(QStringLiteral("om: order expected"));
        if (!parseOrder())
            return false;
    }
}

bool CommandParser::parseOrder()
{
    if (nextToken() != Word)
        return fail(QStringLiteral("order word expected"));
    // An order word that is not known is accepted only when its closing brace follows at once;
    // "{foo 1}" fails.
    const QString order = m_Token;
    if (order == QLatin1String("appendNode") || order == QLatin1String("an")) {
        if (nextToken() != Number)
            return fail(QStringLiteral("appendNode: parent id expected"));
        // An unknown parent gives a node without parent: that is how the root arrives.
        int parentId = 0;
        Node* parent = toId(m_Token, parentId) ? m_View->nodeById(parentId) : nullptr;
        // The depth counts the parent's ancestors, so the nesting bound holds across commands that
        // add to a tree that is already there.
        if (appendNode(parent, parent ? depthOf(parent) + 1 : 0, true) < 0)
            return false;
    } else if (order == QLatin1String("updateNode") || order == QLatin1String("un")) {
        if (nextToken() != Number)
            return fail(QStringLiteral("updateNode: id expected"));
        const QString id = m_Token;
        if (!updateNode(id))
            return false;
    } else if (order == QLatin1String("removeNode") || order == QLatin1String("rn")) {
        if (nextToken() != Number)
            return fail(QStringLiteral("removeNode: id expected"));
        const QString id = m_Token;
        if (!removeNode(id))
            return false;
    }
    if (nextToken() != CloseBrace)
        return fail(QStringLiteral("\"}\" expected after order %1").arg(order));
    return true;
}

int CommandParser::depthOf(const Node* node)
{
    int depth = 0;
    // A node without a parent stands at 0, its child at 1.
    for (const Node* ancestor = node->parent(); ancestor; ancestor = ancestor->parent())
        ++depth;
    return depth;
}

// The layout is tag id {attributes} {children}, each child in braces of its own. On a failure, the
// nodes made before it stay in the tree.
int CommandParser::appendNode(Node* parent, int depth, bool top)
{
    // Deeper trees would exhaust the stack when they are built or torn down.
    if (depth > maxNesting) {
        fail(QStringLiteral("nodes nested deeper than %1").arg(maxNesting));
        return -1;
    }
    if (nextToken() != Word) {
        fail(QStringLiteral("appendNode: tag expected"));
        return -1;
    }
    // Tags and names go through the pool, so equal texts share one copy.
    const QString tag = m_Words.shared(m_Token);
    int id = 0;
    if (nextToken() != Number || !toId(m_Token, id)) {
        fail(QStringLiteral("appendNode: node id expected"));
        return -1;
    }
    // The id's text, exactly as written, is put under idRef after the parsed attributes.
    const QString idText = m_Token;
    if (nextToken() != OpenBrace) {
        fail(QStringLiteral("appendNode: attributes expected"));
        return -1;
    }
    AttributeMap attributes;
    if (parseAttributes(attributes) != CloseBrace) {
        fail(QStringLiteral("appendNode: attribute list not closed"));
        return -1;
    }
    attributes.insert(attrs::idRef, idText);
    // A duplicate id fails before anything is made, so the node already filed under that id stays.
    if (m_View->nodeById(id)) {
        fail(QStringLiteral("appendNode: node %1 exists already").arg(id));
        return -1;
    }
    Node* node = createNode(parent, attributes, m_View, tag);
    if (!node) {
        fail(QStringLiteral("appendNode: node %1 could not be made").arg(id));
        return -1;
    }
    // Only the first node of an appendNode order is passed to addNewNode; its descendants come
    // within it.
    if (top)
        m_View->addNewNode(id);
    // What a node shows as it arrives (an entry of a menu that shows already) counts as it is made:
    // past a bound nothing more of the command is read.
    if (m_View->isTreeRefused())
        return -1;
    if (nextToken() != OpenBrace) {
        fail(QStringLiteral("appendNode: children expected"));
        return -1;
    }
    // "{}" ends the child list at once. "{{b 2 {} {}}}" gives one child: an opening brace, the
    // child's own layout, then its closing brace.
    for (;;) {
        const Token token = nextToken();
        if (token != OpenBrace) {
            if (token != CloseBrace) {
                fail(QStringLiteral("appendNode: \"}\" expected after children"));
                return -1;
            }
            return id;
        }
        // Each child adds one level of depth and one stack frame, so the bound at the top covers
        // the whole subtree.
        if (appendNode(node, depth + 1, false) < 0)
            return -1;
        if (nextToken() != CloseBrace) {
            fail(QStringLiteral("appendNode: \"}\" expected after child"));
            return -1;
        }
    }
}

bool CommandParser::updateNode(const QString& idText)
{
    int id = 0;
    // In an empty tree no id is looked up, and every update fails.
    Node* node = !m_View->isTreeEmpty() && toId(idText, id) ? m_View->nodeById(id) : nullptr;
    if (!node)
        return fail(QStringLiteral("updateNode: no node %1").arg(idText));
    if (nextToken() != OpenBrace)
        return fail(QStringLiteral("updateNode: attributes expected"));
    for (;;) {
        const Token token = nextToken();
        if (token == CloseBrace)
            break;
        // Each attribute is written as {name "value"}, the value always quoted.
        if (token != OpenBrace || nextToken() != Word)
            return fail(QStringLiteral("updateNode: attribute expected"));
        const QString name = m_Words.shared(m_Token);
        if (nextToken() != String)
            return fail(QStringLiteral("updateNode: value expected"));
        const QString value = unescapeValue(m_Token);
        if (nextToken() != CloseBrace)
            return fail(QStringLiteral("updateNode: \"}\" expected"));
        // A node's identity and its internal attributes are the client's own:
        // the View files the node under its id until the node goes.
        if (name == attrs::idRef || name.startsWith(QLatin1Char('_')))
            continue;
        node->updateAttribute(name, value);
    }
    if (!node->isWidgetPending())
        node->endUpdate();
    return true;
}

bool CommandParser::removeNode(const QString& idText)
{
    int id = 0;
    // An unknown id is passed over and still succeeds, so a second remove of the same node does
    // nothing.
    if (Node* node = toId(idText, id) ? m_View->nodeById(id) : nullptr)
        m_View->deleteNode(node);
    return true;
}

// Returns the token that ended the list, CloseBrace when the list is well formed. Any malformed
// item returns Word, which appendNode takes as a list not closed.
CommandParser::Token CommandParser::parseAttributes(AttributeMap& attributes)
{
    attributes.clear();
    for (;;) {
        const Token token = nextToken();
        if (token != OpenBrace)
            return token;
        if (nextToken() != Word)
            return Word;
        const QString name = m_Words.shared(m_Token);
        if (nextToken() != String)
            return Word;
        attributes.insert(name, unescapeValue(m_Token));
        if (nextToken() != CloseBrace)
            return Word;
    }
}

bool CommandParser::parseMeta()
{
    if (nextToken() != Word)
        return fail(QStringLiteral("meta: kind expected"));
    // Meta kinds other than Connection and ClientInfo succeed once their kind is read; nothing
    // further of them is read here.
    if (m_Token != QLatin1String("Connection") && m_Token != QLatin1String("ClientInfo"))
        return true;
    if (nextToken() != OpenBrace)
        return fail(QStringLiteral("meta: \"{\" expected"));
    QString frontEndID;
    QString version;
    for (;;) {
        Token token = nextToken();
        if (token == CloseBrace)
            break;
        if (token != OpenBrace || nextToken() != Word)
            return fail(QStringLiteral("meta: item expected"));
        const QString name = m_Token;
        token = nextToken();
        // frontEndID may be quoted, numeric or bare; every other item needs a quoted value.
        if (name == metaNames::frontEndID) {
            if (token != String && token != Number && token != Word)
                return fail(QStringLiteral("meta: frontEndID expected"));
            frontEndID = m_Token;
        } else {
            if (token != String)
                return fail(QStringLiteral("meta: value of %1 expected").arg(name));
            const QString value = m_Token;
            // Items reach the Controller as they are read, before the handshake is answered. An
            // unknown name is read and ignored.
            if (name == metaNames::encoding) {
                m_Controller->setEncoding(value);
            } else if (name == metaNames::version) {
                version = value;
            } else if (name == QLatin1String("encapsulation")) {
                if (value == values::one)
                    m_Controller->enableEncapsulation();
            } else if (name == QLatin1String("compression")) {
                m_Controller->setCompression(value);
            } else if (name == QLatin1String("filetransfer")) {
                if (value == values::one)
                    m_Controller->enableFileTransfer();
            }
        }
        if (nextToken() != CloseBrace)
            return fail(QStringLiteral("meta: \"}\" expected"));
    }
    // The answer comes after all items, with an empty id or version when the item was not sent.
    m_Controller->answerHandshake(frontEndID, version);
    return true;
}

QString unescapeValue(const QString& text)
{
    // Text without a backslash is returned unchanged.
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            result.append(c);
            continue;
        }
        // A lone backslash at the end is dropped.
        if (++i == text.size())
            break;
        const QChar next = text.at(i);
        result.append(next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next);
    }
    return result;
}
