#pragma once
// The debug viewers of an application built through the fake runtime system: finding their windows
// and lists, and choosing rows the way a click does.

#include <QApplication>
#include <QSplitter>
#include <QTreeWidget>

#include "fields/base/FWidget.h"
#include "fields/base/FormElement.h"
#include "shell/viewers/ModelTreeViewer.h"
#include "shell/viewers/WidgetTreeView.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/TemporarySettings.h"

// A client with one application of the fake runtime system, on settings of the test alone.
struct ViewerSession
{
    explicit ViewerSession(const FakeZre::Meta& meta = FakeZre::Meta())
        : app(client, meta)
    {}

    TemporarySettings settings;
    ClientHarness client;
    TestApplication app;
};

// The widget a node is seen in: a field's line edit, else its widget.
inline QWidget* fieldWidget(TestApplication& app, int id)
{
    Node* node = app.node(id);
    auto* element = dynamic_cast<FormElement*>(node);
    if (!element)
        return node ? node->widget() : nullptr;
    const FWidget* field = element->fieldWidget();
    return field ? (field->lineEdit() ? field->lineEdit() : field->widget()) : nullptr;
}

// The visible viewer window of the class, or null.
template <class Viewer>
Viewer* shownViewer()
{
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* viewer = qobject_cast<Viewer*>(window); viewer && viewer->isVisible())
            return viewer;
    }
    return nullptr;
}

// The tree (left, 0) or the attribute list (right, 1) of a viewer: both lists carry the name "TreeView".
inline QTreeWidget* viewerList(QMainWindow* viewer, int index)
{
    const auto* split = viewer->findChild<QSplitter*>(QStringLiteral("split"));
    auto* list = split ? qobject_cast<QTreeWidget*>(split->widget(index)) : nullptr;
    return list && list->objectName() == QLatin1String("TreeView") ? list : nullptr;
}

// The row whose column holds the text, searched through the whole tree.
inline QTreeWidgetItem* rowWith(QTreeWidget* list, const QString& text, int column)
{
    return list->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, column).value(0);
}

// Chooses the node's row in the node viewer, as a click on it does.
inline bool chooseNode(ModelTreeViewer* viewer, int id)
{
    QTreeWidgetItem* row = rowWith(viewerList(viewer, 0), QString::number(id), 1);
    if (!row)
        return false;
    viewerList(viewer, 0)->setCurrentItem(row);
    return true;
}

// The value of an attribute row of a viewer's attribute list; null without the row.
inline QString listedValue(QMainWindow* viewer, const QString& name)
{
    const QTreeWidgetItem* row = rowWith(viewerList(viewer, 1), name, 0);
    return row ? row->text(1) : QString();
}

// The application with field 3 (focused), field 4 holding a "b"  \c and a Label field 6 in Window "w".
inline QString viewerFields()
{
    return formField(3, QStringLiteral("c"), QStringLiteral("{active \"1\"} {dialogType \"Input\"}"),
                     QStringLiteral("Edit"), QString())
           + formField(4, QStringLiteral("d"), QStringLiteral("{value \"a \\\"b\\\"  \\\\c\"}"), QStringLiteral("Edit"),
                       QString(), 1)
           + formField(6, QStringLiteral("l"), QStringLiteral("{value \"label text\"}"), QStringLiteral("Label"),
                       QString(), 2);
}
