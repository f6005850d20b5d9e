#pragma once

#include <QString>

// The fixed one-page letter behind "PRINT pdf"; it shows nothing of the target.
QString reportPageHtml();

// Prints the page into the PDF file `fileName` (A4, margins 15), replacing a file of that name.
// Printing errors are not reported.
void printReportPage(const QString &fileName);
