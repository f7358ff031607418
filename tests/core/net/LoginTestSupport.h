#pragma once
// Answering the login form of a server or proxy in a test.

#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include "core/net/LoginTemplate.h"
#include "tests/support/ScriptedPrompter.h"

inline LoginTemplate* loginForm(QDialog* dialog)
{
    return qobject_cast<LoginTemplate*>(dialog);
}

// Answers the next login form with the user and password; keeps its realm when asked to.
inline void answerLogin(ScriptedPrompter& prompter, const QString& user, const QString& password,
                        QStringList* realms = nullptr)
{
    prompter.onDialog([user, password, realms](QDialog* dialog) {
        if (realms)
            realms->append(loginForm(dialog)->titleLabel()->text());
        loginForm(dialog)->userField()->setText(user);
        loginForm(dialog)->passwordField()->setText(password);
        return int(QDialog::Accepted);
    });
}
