#pragma once
// The shortcut wizard: names a new shortcut or an edited one, chooses its
// kind and collects its parameters page by page: a local program, an
// application-server connection (directly or through a web server) or a
// terminal login with its connection strings. The monitor window owns one and
// reuses it for every add and edit.

#include <QWizard>

#include "shell/shortcuts/CSManagement.h"
#include "shell/shortcuts/ConnectionString.h"
#include "ui_ShortcutTemplate.h"

class MonitorView;
class QButtonGroup;
class Shortcut;

class AddShortCutDlg : public QWizard, private Ui::ShortcutTemplate
{
    Q_OBJECT
public:
    // The pages in the form's order.
    enum Page {
        ConnectionTypePage,
        LocalPage,
        HttpModePage,
        WebServerPage,
        ApplicationServerPage,
        DirectModePage,
        DirectInfoPage,
        DonePage,
    };

    explicit AddShortCutDlg(MonitorView* view);

    // Runs the wizard on the shortcut, or for a new one when none is given;
    // on success shortcut() holds the parameters entered. A shared shortcut
    // that cannot be saved is edited as a per-user copy, made when the user
    // agrees (none: the wizard does not run and the result is Rejected).
    int run(Shortcut* shortcut);
    Shortcut* shortcut() const { return m_Shortcut; }
    // The shortcut to edit in its place: itself, or, for a shared shortcut
    // while config.xml cannot be written, a per-user copy "name (n)" in the
    // registry when the user wants one; none when not.
    Shortcut* editableShortcut(Shortcut* shortcut);

    int nextId() const override;
    bool validateCurrentPage() override;
    void accept() override;

private Q_SLOTS:
    void btnBrowseImgClicked();
    void btnBrowseExecClicked();
    void specPortChanged(int state);
    void portFwdChanged();
    void passNeededChanged(int state);
    void btnBrowseWDClicked();
    void radioProtClicked();
    void manageCStrings();
    void bgProxyConfigClicked(int id);

private:
    QButtonGroup* buttonGroup(std::initializer_list<std::pair<QAbstractButton*, int>> buttons);
    void connectForm();
    void openNew();
    void openExisting(const Shortcut& shortcut);
    void emptyFields();
    // Gives each group of choices its Tab stop on its checked button.
    void tabToCheckedChoices();
    // The message of what the page lacks, with the field to correct; empty when it is complete.
    QString pageFault(int page, QLineEdit** field) const;
    void showFault(const QString& message, QLineEdit* field);
    void writeParameters(Shortcut& shortcut) const;
    void writeDirect(Shortcut& shortcut) const;
    void writeHttp(Shortcut& shortcut) const;
    void writeLocal(Shortcut& shortcut) const;
    QString chooseFile(const QString& start, const QString& filter);
    QString imageDirectory() const;

    MonitorView* m_View;
    // The type of the shortcut chosen on the first page: "direct", "http" or "local".
    QString m_Kind;
    // The HTTP connection goes through a web server.
    bool m_WebServer = false;
    CSManagement m_CsDialog;
    Shortcut* m_Shortcut = nullptr;
    // The rules the connection-string dialog edits; the shortcut takes a copy on Finish.
    ConnectionStrings m_Rules;
    QButtonGroup* m_ProxyGroup;
    QButtonGroup* m_ProtocolGroup;
    QButtonGroup* m_PortForwardGroup;
};
