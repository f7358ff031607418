#pragma once
// The boxes and prompts of terminal shortcuts. Each goes through the
// prompter and holds the terminal gate while it is open, so that no other
// terminal box opens inside it.

#include <QString>
#include <optional>

#include "core/monitor/Prompter.h"

class QWidget;

namespace termPrompts {
// A line of text, masked for passwords; nothing when cancelled.
std::optional<QString> askText(QWidget* parent, const QString& caption, const QString& label, const QString& value,
                               bool masked);
// A box with one OK button.
void inform(QWidget* parent, Prompter::Icon icon, const QString& caption, const QString& text);
} // namespace termPrompts
