#pragma once
// The simple report printer of the front calls "zel_report_start",
// "zel_report_printpage" and "zel_report_finish": pages of plain text in a
// font the user chooses, one print job per report.

#include <QFont>
#include <QString>
#include <memory>

class QPainter;
class QPrinter;
class QWidget;

class ReportPrinter
{
public:
    ReportPrinter();
    ~ReportPrinter();
    ReportPrinter(const ReportPrinter&) = delete;
    ReportPrinter& operator=(const ReportPrinter&) = delete;

    // Runs the print and font dialogs; an open report is ended (printed) and
    // a new one opened. The font is read under fontKey the first time and
    // written back under the same key at the end. False when cancelled.
    bool start(QWidget* parent, const QString& fontKey);
    // False when no report is open.
    bool printPage(const QString& text);
    void finish();
    QFont font() const { return m_Font; }

private:
    std::unique_ptr<QPrinter> m_Printer;
    QFont m_Font;
    QString m_FontKey;
    std::unique_ptr<QPainter> m_Painter;
    int m_PageCount = 0;
};
