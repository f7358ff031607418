#include "shell/logs/Console.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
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
    , m_Text(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("Console"));
    setWindowTitle(tr("Tarvel Debug Console"));
    setMinimumSize(smallest);
    m_Text->setObjectName(QStringLiteral("Console_Text"));
    m_Text->setReadOnly(true);
    m_Text->setMaximumBlockCount(maxLines);
    // Wrapped at any character: a line without blanks costs time in
    // proportion to its length, not to its square.
    m_Text->setWordWrapMode(QTextOption::WrapAnywhere);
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
    if (const std::optional<QColor> colour = colourOf(type))
        m_Format.setForeground(*colour);
    QString line = (controller ? controller->id() + QStringLiteral(" : ") : QString()) + text + QLatin1Char('\n');
    // Only its end could stay.
    if (line.size() > maxCharacters)
        line = line.right(maxCharacters);
    QTextCursor end(m_Text->document());
    end.movePosition(QTextCursor::End);
    end.insertText(line, m_Format);
    dropOldest();
    m_Text->moveCursor(QTextCursor::End);
}

void Console::dropOldest()
{
    QTextDocument* document = m_Text->document();
    const int excess = document->characterCount() - maxCharacters;
    if (excess <= 0)
        return;
    // Whole lines up to the one that holds the last character too many; of
    // the newest line, longer than the bound by itself, its start.
    const QTextBlock last = document->findBlock(excess - 1);
    const QTextBlock newest = document->lastBlock().previous();
    QTextCursor cursor(document);
    cursor.setPosition(last == newest ? excess : last.next().position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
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
