#pragma once
// The shortcut wizard: names a new shortcut or an edited one and chooses its
// kind. The monitor window owns one and reuses it for every add and edit.

#include <QDialog>

class MonitorView;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class Shortcut;

class AddShortCutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit AddShortCutDlg(MonitorView* view);

    // Runs the wizard on the shortcut, or for a new one when none is given;
    // on success shortcut() holds the parameters entered.
    int run(Shortcut* shortcut);
    Shortcut* shortcut() const { return m_Shortcut; }

    void accept() override;

private:
    void fillFrom(const Shortcut* shortcut);
    QString chosenType() const;

    MonitorView* m_View;
    Shortcut* m_Shortcut = nullptr;
    QLineEdit* m_Icon;
    QLineEdit* m_Name;
    QCheckBox* m_Local;
    QRadioButton* m_Zre;
    QRadioButton* m_Http;
    QRadioButton* m_LocalProgram;
};
