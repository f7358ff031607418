/*
 * An event filter on a tree widget runs the action bound to a Control key. It answers both the
 * shortcut override and the key press, so a bound key never reaches an application shortcut.
 * Bindings are searched in the order they were added, so for a key added twice the first binding
 * wins.
 */
#include "shell/viewers/TreeKeys.h"

#include <QKeyEvent>
#include <QWidget>

// Parented to the tree, the filter is deleted with it, and the caller need not keep the pointer.
TreeKeys::TreeKeys(QWidget* tree)
    : QObject(tree)
{
    tree->installEventFilter(this);
}

void TreeKeys::add(Qt::Key key, std::function<void()> action)
{
    m_Bindings.push_back({key, std::move(action)});
}

const TreeKeys::Binding* TreeKeys::bindingOf(const QEvent* event) const
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return nullptr;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Only Control alone matches: Control with Shift or any other modifier passes through
    // untouched.
    if (key->modifiers() != Qt::ControlModifier)
        return nullptr;
    for (const Binding& binding : m_Bindings) {
        if (binding.key == key->key())
            return &binding;
    }
    return nullptr;
}

bool TreeKeys::eventFilter(QObject* watched, QEvent* event)
{
    const Binding* binding = bindingOf(event);
    if (!binding)
        return QObject::eventFilter(watched, event);
    // Claimed as an override, the key comes to the tree as a key press, which runs the action.
    event->accept();
    if (event->type() == QEvent::KeyPress)
        binding->action();
    // Returning true keeps both events from the tree's own key handling as well.
    return true;
}
