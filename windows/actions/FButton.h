#pragma once
// The button of an action in its window's frame: a push button in one of
// three size modes (normal, fixed width from the size word, or shrunk around
// its text) that shortens a text which does not fit its fixed width.

#include "windows/actions/FPushButton.h"

class ActionNode;

class FButton : public FPushButton
{
    Q_OBJECT
public:
    FButton(const QString& sizeWord, ActionNode* owner, const QString& text, QWidget* parent, const QString& name,
            View* view);

    QString fullText() const { return m_FullText; }
    void setFullText(const QString& text);
    void setIconSet(const QIcon& icons);
    // The tool tip: the text given, else the action's comment when it has one.
    void refreshToolTip(const QString& text = QString());

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void shortenText();
    int availableTextWidth() const;

    bool m_Normal;
    bool m_Fixed;
    int m_FixedWidth = 0;
    QString m_FullText;
    ActionNode* m_Owner;
    View* m_View;
};
