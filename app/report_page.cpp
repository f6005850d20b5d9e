/*
 * Builds a fixed HTML letter and renders it into an A4 PDF through QTextDocument and QPrinter.
 * reportPageHtml supplies the markup, and printReportPage lays it out, writes the file and then
 * logs its name.
 */
#include "app/report_page.h"

#include "files/files_log.h"

#include <QMarginsF>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>

namespace {

constexpr qreal kPageMargin = 15;
// The filler phrase is repeated this many times so the paragraph wraps over several lines of the
// page.
constexpr int kContentRepeats = 20;

} // namespace

QString reportPageHtml()
{
    // The one %1 in the markup receives the repeated filler; arg leaves the rest of the markup as
    // it is.
    return QStringLiteral("<div align=right>City, 11/11/2015</div>"
                          "<div align=left>Sender Name<br>street 34/56A<br>121-43 city</div>"
                          "<h1 align=center>DOCUMENT TITLE</h1>"
                          "<p align=justify>%1</p>"
                          "<div align=right>sincerly</div>")
        .arg(QStringLiteral("document content ").repeated(kContentRepeats));
}

void printReportPage(const QString &fileName)
{
    QTextDocument document;
    document.setHtml(reportPageHtml());
    QPrinter printer(QPrinter::PrinterResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(fileName);
    // In the page layout's current unit.
    printer.setPageMargins(QMarginsF(kPageMargin, kPageMargin, kPageMargin, kPageMargin));
    // The margins are set before this call because print lays the document out on the printer's
    // page area as it stands at this point.
    document.print(&printer);
    qCDebug(lcFiles) << "printPDF:" << fileName;
}
