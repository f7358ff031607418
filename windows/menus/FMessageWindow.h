#pragma once
// The box of a "winmsg" Menu: a message box whose keys go to the
// application's key handling and whose title-bar close is an answer of its own.

#include <QMessageBox>

class View;

class FMessageWindow : public QMessageBox
{
    Q_OBJECT
public:
    // The result of a box closed from its title bar.
    static constexpr int closedResult = -2;

    FMessageWindow(View* view, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    View* m_View;
};
