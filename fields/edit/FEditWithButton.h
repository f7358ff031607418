#pragma once
// The shared frame of the button edit and the date edit: a sunken frame with
// the field's line edit at the left and its button at the right.

class Decoration;
class FLineEdit;
class FormElement;
class FWidget;
class QEvent;
class QFrame;
class QToolButton;

// Lays out the container (named already) with a new line edit and the field's button; the owner
// filters the line edit's events.
FLineEdit* layOutEditWithButton(QFrame* container, QToolButton* button, FWidget* owner, Decoration* decoration,
                                FormElement* element);
// Alt+Up or Alt+Down: the key that presses the button from the line edit.
bool isButtonKey(const QEvent* event);
