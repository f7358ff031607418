#pragma once
// Runs every complete command text of a connection: parse, after-command
// cycle, node-tree viewer refresh and the pending front calls.

#include <memory>

#include "core/protocol/CommandParser.h"

class Controller;
class NodeTreeViewer;
class View;

class CommandProcessor
{
public:
    CommandProcessor(Controller* owner, View* view);
    ~CommandProcessor();

    bool process(const QString& command);
    void runFrontCall();
    CommandParser& parser() { return m_Parser; }
    NodeTreeViewer* treeViewer() const { return m_TreeViewer.get(); }

private:
    Controller* m_Owner;
    View* m_View;
    std::unique_ptr<NodeTreeViewer> m_TreeViewer;
    CommandParser m_Parser;
};
