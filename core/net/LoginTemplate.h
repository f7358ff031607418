#pragma once
// The small login form of a server or proxy that asks for a user name and
// password.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class LoginTemplate : public QDialog
{
    Q_OBJECT
public:
    explicit LoginTemplate(QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_Title; }
    QLineEdit* userField() const { return m_User; }
    QLineEdit* passwordField() const { return m_Password; }

public Q_SLOTS:
    virtual void languageChange();

private:
    QLabel* m_Title;
    QLabel* m_UserLabel;
    QLineEdit* m_User;
    QLabel* m_PasswordLabel;
    QLineEdit* m_Password;
    QPushButton* m_Ok;
    QPushButton* m_Cancel;
};
