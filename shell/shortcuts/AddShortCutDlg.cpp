#include "shell/shortcuts/AddShortCutDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/monitor/Prompter.h"
#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/HttpSh.h"
#include "shell/shortcuts/LocalSh.h"
#include "shell/shortcuts/ShortcutRegistry.h"

namespace {
QString formText(const char* text)
{
    return QCoreApplication::translate("ShortcutTemplate", text);
}

template <typename T>
T* named(T* widget, const QString& objectName)
{
    widget->setObjectName(objectName);
    return widget;
}
} // namespace

AddShortCutDlg::AddShortCutDlg(MonitorView* view)
    : QDialog(view)
    , m_View(view)
    , m_Icon(named(new QLineEdit, QStringLiteral("txtIcon")))
    , m_Name(named(new QLineEdit, QStringLiteral("txtName")))
    , m_Local(named(new QCheckBox(formText("Local Shortcut")), QStringLiteral("cbLocal")))
    , m_Zre(named(new QRadioButton(formText("Directly to the ZRE")), QStringLiteral("rbZRE")))
    , m_Http(named(new QRadioButton(formText("By HTTP")), QStringLiteral("rbHTTP")))
    , m_LocalProgram(named(new QRadioButton(formText("Executing VM on local computer")), QStringLiteral("rbLocal")))
{
    setObjectName(QStringLiteral("ShortcutTemplate"));
    setWindowTitle(formText("Create Shortcut"));
    // Pending: the wizard's pages for local programs, HTTP connections and terminal logins, with the icon browser

    auto* info = named(new QGroupBox, QStringLiteral("gbShortcutInfo"));
    auto* form = new QFormLayout(info);
    form->addRow(formText("Icon file name:"), m_Icon);
    form->addRow(formText("Shortcut name:"), m_Name);
    form->addRow(m_Local);

    auto* type = named(new QGroupBox(formText("Connection Type")), QStringLiteral("bgType"));
    auto* typeLayout = new QVBoxLayout(type);
    auto* group = new QButtonGroup(type);
    for (QRadioButton* button : {m_Zre, m_Http, m_LocalProgram}) {
        group->addButton(button);
        typeLayout->addWidget(button);
    }
    m_Zre->setChecked(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(formText("&Finish"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnFinish"));
    connect(buttons, &QDialogButtonBox::accepted, this, &AddShortCutDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(type);
    layout->addWidget(buttons);
}

int AddShortCutDlg::run(Shortcut* shortcut)
{
    m_Shortcut = shortcut;
    fillFrom(shortcut);
    // A config.xml that cannot be written takes no shortcut: it can only be the user's own.
    if (m_View->registry()->config().isReadOnly()) {
        m_Local->setChecked(true);
        m_Local->setEnabled(false);
    } else {
        m_Local->setEnabled(true);
    }
    m_Name->setFocus();
    return Prompter::instance()->exec(this);
}

void AddShortCutDlg::fillFrom(const Shortcut* shortcut)
{
    const QString type = shortcut ? shortcut->parameter(Shortcut::typeParameter()) : DirectSh::typeName();
    m_Name->setText(shortcut ? shortcut->name() : QString());
    m_Icon->setText(shortcut ? shortcut->parameter(Shortcut::iconParameter()) : QString());
    m_Local->setChecked(shortcut && shortcut->isPerUser());
    if (type == DirectSh::typeName())
        m_Zre->setChecked(true);
    else if (type == HttpSh::typeName())
        m_Http->setChecked(true);
    else
        m_LocalProgram->setChecked(true);
}

QString AddShortCutDlg::chosenType() const
{
    if (m_Zre->isChecked())
        return DirectSh::typeName();
    return m_Http->isChecked() ? HttpSh::typeName() : LocalSh::typeName();
}

void AddShortCutDlg::accept()
{
    if (m_Name->text().isEmpty()) {
        Prompter::instance()->inform(this, Prompter::Warning, windowTitle(),
                                     formText("Please enter a name for the shortcut."));
        return;
    }
    if (!m_Shortcut) {
        m_Shortcut = Shortcut::create(chosenType());
        if (m_Shortcut->type() == DirectSh::typeName()) {
            ConnectionStrings rules;
            addDefaultConnectionStrings(rules);
            m_Shortcut->setConnectionStrings(rules);
        }
    }
    m_Shortcut->setParameter(Shortcut::typeParameter(), chosenType());
    m_Shortcut->setParameter(Shortcut::iconParameter(), m_Icon->text());
    m_Shortcut->setParameter(Shortcut::nameParameter(), m_Name->text());
    m_Shortcut->setParameter(Shortcut::localParameter(),
                             m_Local->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    QDialog::accept();
}
