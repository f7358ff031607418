#pragma once
// The boxes and prompts of terminal shortcuts. Each goes through the
// prompter, which counts it as an open box: the terminal gate (TermGate)
// opens no other box inside it. They are opened only when the gate is free.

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
// The same box, opened now or, while another box is open, in its turn.
void informInTurn(QWidget* parent, Prompter::Icon icon, const QString& caption, const QString& text);
} // namespace termPrompts
