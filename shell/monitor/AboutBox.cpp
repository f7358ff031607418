/*
 * Builds the modal about box: the built-in icon, the product title in bold, the version text, and
 * a scrolling panel with the command-line usage above the OK and copy buttons. versionText is
 * static, so the label and the clipboard copy get the same text. run makes OK the default and
 * focused button on each run, then hands the box to the Prompter to execute.
 */
#include "shell/monitor/AboutBox.h"
#include "core/Version.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/images/BuiltinIcon.h"
#include "core/monitor/Monitor.h"
#include "core/monitor/Prompter.h"
#include "shell/app/CommandLine.h"
#include "shell/app/Startup.h"

namespace {
// The protocol interface this client speaks.
const QString interfaceVersion = QStringLiteral("107");
// The lines of the usage text in view at once.
constexpr int usagePanelLines = 16;

// Plain text format means a version or usage line that contains angle brackets is never read as
// rich text.
QLabel* label(const QString& text, const QString& objectName)
{
    auto* made = new QLabel(text);
    made->setObjectName(objectName);
    made->setTextFormat(Qt::PlainText);
    return made;
}
} // namespace

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setModal(true);
    setWindowTitle(productText());
    setWindowIcon(builtinIcon());

    auto* icon = new QLabel;
    icon->setPixmap(builtinIcon());
    QLabel* title = label(productText(), QStringLiteral("lblTitle"));
    QFont bold = QGuiApplication::font();
    bold.setBold(true);
    title->setFont(bold);
    // Every switch is listed: the panel scrolls rather than outgrow the screen.
    auto* usage = new QScrollArea;
    usage->setObjectName(QStringLiteral("usagePanel"));
    usage->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    usage->setWidget(label(usageText(), QStringLiteral("lblUsage")));
    // The panel is as wide as the whole usage text plus a vertical scroll bar and both frame
    // edges, so the usage lines need no horizontal scrolling.
    usage->setMinimumWidth(usage->widget()->sizeHint().width() + usage->verticalScrollBar()->sizeHint().width()
                           + 2 * usage->frameWidth());
    // The panel is tall enough for usagePanelLines (16) lines in its font. A longer usage text
    // scrolls vertically.
    usage->setMinimumHeight(usage->fontMetrics().lineSpacing() * usagePanelLines);

    m_Ok = new QPushButton(tr("OK"));
    m_Ok->setObjectName(QStringLiteral("btnOk"));
    auto* copyButton = new QPushButton(tr("Copy to Clipboard"));
    copyButton->setObjectName(QStringLiteral("btnCopy"));
    connect(m_Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(copyButton, &QPushButton::clicked, this, &AboutBox::copy);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_Ok);
    buttons->addWidget(copyButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(label(versionText(), QStringLiteral("lblVersion")), 0, Qt::AlignHCenter);
    layout->addWidget(usage);
    layout->addLayout(buttons);
}

QString AboutBox::versionText()
{
    // The placeholders are %1 and %3 to %7, with no %2. The multi-argument QString::arg fills the
    // lowest remaining number first, so the six arguments land on them in order.
    return tr("Version %1 (Interface:%3)\nBuild %4 - %5 %6\n%7")
        .arg(Monitor::versionText(), interfaceVersion, Monitor::buildText(), QStringLiteral(KESTREL_BUILD_DATE),
             QStringLiteral(KESTREL_BUILD_TIME), tr("Made by Tarvel Development Tools"));
}

int AboutBox::run()
{
    // These are set on each run, because another button may have taken the default or the focus
    // during an earlier run of the same box.
    m_Ok->setDefault(true);
    m_Ok->setFocus();
    return Prompter::instance()->exec(this);
}

void AboutBox::copy()
{
    // The copy has the same title and version lines that the box shows, with the title first.
    QGuiApplication::clipboard()->setText(productText() + QLatin1Char('\n') + versionText());
}
