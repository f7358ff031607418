#pragma once
// The scroll view that holds a form: a form larger than the screen scrolls
// instead of pushing its window beyond the screen. Its scroll bars stay off
// while the window builds up and settles, so the window first takes the
// form's size.

#include <QPointer>
#include <QScrollArea>
#include <QTimer>

class WindowNode;

class FScrollView : public QScrollArea
{
    Q_OBJECT
public:
    FScrollView(QWidget* parent, const QString& name, WindowNode* window);
    ~FScrollView() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The form widget; it takes the viewport's size and shows scroll bars below its minimum.
    void addChild(QWidget* child);
    QWidget* child() const { return m_Child; }
    // Whether the window has settled and the scroll bars follow the form.
    bool isSettled() const { return !m_ResizePending; }

public Q_SLOTS:
    void resizeFinished();
    void restoreValues();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The main window when it stands on its own (not an MDI child), else null.
    QWidget* topLevelWindow() const;
    void keepWindowOnScreen();

    QPointer<QWidget> m_Child;
    QPointer<WindowNode> m_WindowNode;
    QTimer m_ResizeTimer;
    bool m_ResizePending = true;
    bool m_CreatedHidden;
};
