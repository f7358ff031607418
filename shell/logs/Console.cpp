#include "shell/logs/Console.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <optional>

#include "core/net/Controller.h"

namespace {
constexpr QSize smallest(800, 600);

// The colour of a kind of message; none for an unknown kind, which keeps the current one.
std::optional<QColor> colourOf(TvlMessageType type)
{
    switch (type) {
    case FromZRE:
        return QColor(Qt::red);
    case FromFrontEnd:
        return QColor(Qt::blue);
    case Comment:
        return QColor(Qt::darkGreen);
    case FromApplicationServer:
        return QColor(Qt::darkMagenta);
    }
    return std::nullopt;
}
} // namespace

Console::Console(QWidget* parent)
    : QMainWindow(parent)
    , m_Text(new QTextEdit)
{
    setObjectName(QStringLiteral("Console"));
    setWindowTitle(tr("Tarvel Debug Console"));
    setMinimumSize(smallest);
    m_Text->setObjectName(QStringLiteral("Console_Text"));
    m_Text->setReadOnly(true);
    m_Text->setAcceptRichText(false);
    auto* clear = new QPushButton(tr("Clear Log"));
    clear->setObjectName(QStringLiteral("btnClearLog"));
    auto* exit = new QPushButton(tr("Exit Console"));
    exit->setObjectName(QStringLiteral("btnExitConsole"));
    connect(clear, &QPushButton::clicked, this, &Console::clearLog);
    connect(exit, &QPushButton::clicked, this, &Console::exit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(clear);
    buttons->addWidget(exit);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(m_Text);
    layout->addLayout(buttons);
    setCentralWidget(central);
}

void Console::append(TvlMessageType type, const Controller* controller, const QString& text)
{
    QTextCursor end = m_Text->textCursor();
    end.movePosition(QTextCursor::End);
    m_Text->setTextCursor(end);
    if (const std::optional<QColor> colour = colourOf(type))
        m_Text->setTextColor(*colour);
    m_Text->insertPlainText((controller ? controller->id() + QStringLiteral(" : ") : QString()) + text
                            + QLatin1Char('\n'));
}

QString Console::text() const
{
    return m_Text->toPlainText();
}

void Console::clearLog()
{
    m_Text->clear();
}

void Console::exit()
{
    close();
}
