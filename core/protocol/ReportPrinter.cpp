/*
 * Prints a report as a run of plain-text pages through one QPrinter and one QPainter kept between
 * calls. start runs the printer and font dialogs through Chooser, begins a painter on the printer
 * and resets the page count; printPage lays each text out in a QTextDocument inside the page
 * margins; finish ends the painter, which closes the print job. The font family is read from
 * settings under the key given on the first start and written back when the object is destroyed.
 */
#include "core/protocol/ReportPrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include "core/monitor/Chooser.h"
#include "core/settings/AppSettings.h"

namespace {
const QString defaultFamily = QStringLiteral("Courier New");
} // namespace

ReportPrinter::ReportPrinter() = default;

// Only the family is stored, so a size or style chosen in the dialog is not written back; without
// any start the key is null and nothing is written.
ReportPrinter::~ReportPrinter()
{
    // An open report is printed as it stands.
    m_Painter.reset();
    if (!m_FontKey.isNull())
        AppSettings::instance()->writeEntry(m_FontKey, m_Font.family());
}

bool ReportPrinter::start(QWidget* parent, const QString& fontKey)
{
    if (!m_Printer)
        m_Printer = std::make_unique<QPrinter>(QPrinter::PrinterResolution);
    // The key is taken on the first start only; keys passed later are ignored.
    if (m_FontKey.isNull()) {
        m_FontKey = fontKey;
        m_Font.setFamily(AppSettings::instance()->readEntry(fontKey, defaultFamily));
    }
    Chooser* chooser = Chooser::instance();
    if (!chooser->setUpPrinter(parent, m_Printer.get()))
        return false;
    // A copy, so a cancelled font dialog leaves m_Font as it was.
    QFont chosen = m_Font;
    if (!chooser->chooseFont(parent, &chosen))
        return false;
    m_Font = chosen;
    // Destroying the old painter ends the open report before a new painter begins on the same
    // printer.
    m_Painter.reset();
    auto painter = std::make_unique<QPainter>();
    // On failure m_Painter stays empty, so printPage answers false until a later start succeeds.
    if (!painter->begin(m_Printer.get()))
        return false;
    painter->setFont(m_Font);
    m_Painter = std::move(painter);
    m_PageCount = 0;
    return true;
}

bool ReportPrinter::printPage(const QString& text)
{
    if (!m_Painter)
        return false;
    // begin already opened the first page, so a new page is needed only from the second on.
    if (m_PageCount > 0)
        m_Printer->newPage();
    ++m_PageCount;
    const QMargins margins = m_Printer->pageLayout().marginsPixels(m_Printer->resolution());
    QTextDocument document;
    document.documentLayout()->setPaintDevice(m_Printer.get());
    document.setDefaultFont(m_Font);
    document.setHtml(Qt::convertFromPlainText(text, Qt::WhiteSpacePre));
    // The right margin is taken equal to the left; e.g. a width of 4960 px with a left margin of
    // 300 gives a text width of 4360.
    document.setTextWidth(qMax(0, m_Printer->width() - 2 * margins.left()));
    m_Painter->save();
    m_Painter->translate(margins.left(), margins.top());
    // Text longer than one page is clipped at the bottom rather than carried to a further page.
    document.drawContents(m_Painter.get(),
                          QRectF(0, 0, document.textWidth(), qMax(0, m_Printer->height() - 2 * margins.top())));
    m_Painter->restore();
    return true;
}

void ReportPrinter::finish()
{
    // Without an open report this does nothing.
    if (m_Painter)
        m_Painter->end();
    m_Painter.reset();
}
