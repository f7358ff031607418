/*
 * Gets a user name and password for a server or proxy. If remembering is allowed and no password
 * was given, ask first looks in the in-process store. When that is enough it answers at once.
 * Otherwise it adds any saved password and queues runForm with PromptQueue. A LoginResult shared
 * by both lambdas carries the typed input to the finishing callback, which remembers accepted
 * answers and calls answered. prepare sets up the form and registers its fields with
 * HttpCredentialStore::watch; runForm removes them again after the form closes.
 */
#include "core/net/LoginPrompt.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/monitor/PromptQueue.h"
#include "core/monitor/Prompter.h"
#include "core/net/HttpCredentialStore.h"
#include "core/net/LoginTemplate.h"

namespace {

// The top-level window of the active window, or of the first top-level widget.
QWidget* promptParent()
{
    if (QWidget* active = QApplication::activeWindow())
        return active->window();
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    // With no top-level widgets the form gets no parent.
    return topLevels.isEmpty() ? nullptr : topLevels.first()->window();
}

// Fills what is empty from a "user:password" answer.
void fillFrom(const QString& answer, LoginResult& login)
{
    // An empty answer changes nothing, and only empty fields are filled, so a given user or
    // password wins.
    if (answer.isEmpty())
        return;
    if (login.user.isEmpty())
        login.user = HttpCredentialStore::userOf(answer);
    if (login.password.isEmpty())
        login.password = HttpCredentialStore::passwordOf(answer);
}

bool needsForm(const LoginRequest& request, const LoginResult& login)
{
    // Example: user "bob" and a known password, but retry set: the form opens anyway.
    return login.user.isEmpty() || (request.passwordWanted && (login.password.isEmpty() || request.retry));
}

void prepare(LoginTemplate& form, const LoginRequest& request, const LoginResult& login)
{
    QWidget* parent = form.parentWidget();
    form.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint);
    form.setModal(true);
    if (parent)
        form.setWindowIcon(parent->windowIcon());
    // Leaving the user field after typing a known name then fills the password field.
    if (request.mayRememberPassword)
        HttpCredentialStore::instance().watch(form.userField(), request.origin, form.passwordField());
    form.setWindowTitle(request.caption);
    form.titleLabel()->setText(request.realm);
    form.userField()->setText(login.user);
    form.passwordField()->setText(login.password);
    form.passwordField()->setEnabled(request.passwordWanted);
    // A known user puts focus in the password field, with its text selected so typing replaces it.
    if (!login.user.isEmpty() && request.passwordWanted) {
        form.passwordField()->setFocus();
        form.passwordField()->selectAll();
    } else {
        form.userField()->setFocus();
    }
}

// Runs the form modally; the result holds what the user typed when accepted.
int runForm(const LoginRequest& request, LoginResult& login)
{
    // The QPointer turns null if the form is deleted while exec runs.
    QPointer<LoginTemplate> form = new LoginTemplate(promptParent());
    prepare(*form, request, login);
    const int code = Prompter::instance()->exec(form);
    // The form's parent may have taken it along meanwhile.
    if (!form)
        return QDialog::Rejected;
    HttpCredentialStore::instance().unwatch(form->userField());
    login.accepted = code == QDialog::Accepted;
    login.user = form->userField()->text();
    login.password = form->passwordField()->text();
    // Deleted here because the parent window may live on.
    delete form;
    return code;
}

} // namespace

namespace loginPrompt {

void ask(const LoginRequest& request, QObject* context, Answered answered)
{
    HttpCredentialStore& store = HttpCredentialStore::instance();
    auto login = std::make_shared<LoginResult>(LoginResult{false, request.user, request.password});
    // An empty user looks up the origin-only key that remember fills.
    if (request.mayRememberPassword && login->password.isEmpty())
        fillFrom(store.lookup(request.origin, login->user), *login);
    if (!needsForm(request, *login)) {
        login->accepted = true;
        answered(*login);
        return;
    }
    // A saved password is read only when the form is needed, and it only pre-fills empty fields.
    fillFrom(HttpCredentialStore::savedPassword(request.origin.host, request.origin.port, login->user), *login);
    const bool queued = PromptQueue::instance().run(
        context, [request, login] { return runForm(request, *login); },
        [request, login, answered](int) {
            // Only an accepted answer is kept for later lookups.
            if (login->accepted && request.mayRememberPassword)
                HttpCredentialStore::instance().remember(request.origin, login->user, login->password);
            answered(*login);
        });
    // A default LoginResult: not accepted, with empty user and password.
    if (!queued)
        answered(LoginResult());
}

} // namespace loginPrompt
