#pragma once
// Hidden widgets, built once per process and never shown, whose size hints
// the field widgets measure so that every field of a kind gets the same
// height.

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class PrototypeWidgets
{
public:
    // Builds them on first use; they live as long as the process.
    static const PrototypeWidgets& instance();

    QComboBox* comboBox() const { return m_ComboBox; }
    QCheckBox* checkBox() const { return m_CheckBox; }
    QLineEdit* lineEdit() const { return m_LineEdit; }
    QProgressBar* progressBar() const { return m_ProgressBar; }
    QPushButton* pushButton() const { return m_PushButton; }
    // A button with a long text, for the margin around a button's text.
    QPushButton* longTextButton() const { return m_LongTextButton; }
    // A button with a 16 by 16 pixmap, for the height of buttons.
    QPushButton* pixmapButton() const { return m_PixmapButton; }
    QRadioButton* radioButton() const { return m_RadioButton; }

private:
    PrototypeWidgets();

    QComboBox* m_ComboBox;
    QCheckBox* m_CheckBox;
    QLineEdit* m_LineEdit;
    QProgressBar* m_ProgressBar;
    QPushButton* m_PushButton;
    QPushButton* m_LongTextButton;
    QPushButton* m_PixmapButton;
    QRadioButton* m_RadioButton;
};

// The height of a push button with a small picture.
int pushButtonHeight();
// The room a push button takes around its text.
int pushButtonTextMargin();
