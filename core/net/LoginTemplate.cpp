/*
 * Builds the login dialog in code. A title label runs across the top, with user and password rows,
 * an expanding spacer, and OK and Cancel at the bottom of a grid. OK accepts the dialog and Cancel
 * rejects it. All visible texts are set in languageChange, so they can be set again later. Each
 * widget gets a fixed object name, which can be used to find it by name.
 */
#include "core/net/LoginTemplate.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

namespace {
// Only the starting size; the layout may still grow the dialog.
constexpr QSize initialSize(298, 175);
}

LoginTemplate::LoginTemplate(QWidget* parent)
    : QDialog(parent)
    , m_Title(new QLabel(this))
    , m_UserLabel(new QLabel(this))
    , m_User(new QLineEdit(this))
    , m_PasswordLabel(new QLabel(this))
    , m_Password(new QLineEdit(this))
    , m_Ok(new QPushButton(this))
    , m_Cancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("LoginTemplate"));
    auto* layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("LoginTemplateLayout"));
    m_Title->setObjectName(QStringLiteral("lblTitle"));
    // The realm comes from the server: shown as it is, never as markup.
    m_Title->setTextFormat(Qt::PlainText);
    m_UserLabel->setObjectName(QStringLiteral("lblUser"));
    m_User->setObjectName(QStringLiteral("txtUser"));
    m_PasswordLabel->setObjectName(QStringLiteral("lblPassword"));
    m_Password->setObjectName(QStringLiteral("txtPassword"));
    m_Password->setEchoMode(QLineEdit::Password);
    m_Ok->setObjectName(QStringLiteral("btnOk"));
    // As the default button, OK is pressed by Enter in either field.
    m_Ok->setDefault(true);
    m_Cancel->setObjectName(QStringLiteral("btnCancel"));

    layout->addWidget(m_Title, 0, 0, 1, 3);
    layout->addWidget(m_UserLabel, 1, 0);
    layout->addWidget(m_User, 1, 1, 1, 2);
    layout->addWidget(m_PasswordLabel, 2, 0);
    layout->addWidget(m_Password, 2, 1, 1, 2);
    // The spacer takes extra height, so the fields stay at the top and the buttons at the bottom.
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0, 1, 3);
    layout->addWidget(m_Ok, 4, 1);
    layout->addWidget(m_Cancel, 4, 2);

    connect(m_Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Tab moves from the user field to the password field, then OK, then Cancel.
    setTabOrder(m_User, m_Password);
    setTabOrder(m_Password, m_Ok);
    setTabOrder(m_Ok, m_Cancel);

    // Texts are set before resize, so the size hints already include the labels.
    languageChange();
    resize(initialSize);
}

void LoginTemplate::languageChange()
{
    // LoginPrompt's prepare replaces this title with the request's caption.
    setWindowTitle(tr("LoginTemplate"));
    m_UserLabel->setText(tr("User name:"));
    m_PasswordLabel->setText(tr("Password:"));
    m_Ok->setText(tr("&OK"));
    m_Cancel->setText(tr("&Cancel"));
}
