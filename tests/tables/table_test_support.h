/*
 * Helpers for the table tests. savText builds calibration-file text around given rows. Two guard
 * classes swap in a file-dialog or graph-exec handler for their lifetime and put the previous one
 * back on destruction. Small helpers write files, dump table cells and build calibration records.
 */
#pragma once

#include "../app/app_test_support.h"

#include "tables/morvik_graph.h"
#include "widgets/file_dialogs.h"

#include <QFile>
#include <QTableWidget>

#include <cstring>
#include <functional>

// Fixtures shared by the table page and table widget tests.
namespace table_test {

inline const QString kGreen = QStringLiteral("QGroupBox {background-color: lightgreen;}");
inline const QString kWhite = QStringLiteral("QGroupBox {background-color: white;}");

inline QString savText(const QStringList &rows, const QString &count = QString())
{
    // The header is a blank line, a rig line, the point count and a tab-separated column line. The
    // count is the number of rows unless `count` overrides it; kRows gives "3".
    QStringList lines{"", "rig 7", count.isEmpty() ? QString::number(rows.size()) : count,
                      "Point\tMeter Frequency\tMeter K-factor\tMeter F/V\tMeter Temperature\tReynolds"};
    lines += rows;
    // The tests expect these trailer lines shown as calibration name, job number, calibration
    // date, model and serial number.
    lines += QStringList{"Curve A", "JOB-1", "2026-03-14", "op", "TM-25", "SN9"};
    return lines.join("\r\n") + "\r\n";
}

inline const QStringList kRows{"1\t100\t1203.4\t50\t20", "2\t40\t1210\t20\t21", "3\t250\t1199.8\t125\t22"};

// Answers file dialogs with a fixed path and remembers what was asked.
class AnsweredFileDialogs
{
public:
    explicit AnsweredFileDialogs(const QString &answer)
    {
        // The lambda captures this, so the guard must outlive every dialog it answers; requests
        // gains one entry per dialog.
        m_previous = FileDialogs::setHandler([this, answer](const FileDialogs::Request &request) {
            requests.append(request);
            return answer;
        });
    }
    ~AnsweredFileDialogs() { FileDialogs::setHandler(m_previous); }
    QVector<FileDialogs::Request> requests;

private:
    FileDialogs::Handler m_previous;
};

// Lets every graph dialog run through `inspect` instead of exec().
class InspectedGraphs
{
public:
    explicit InspectedGraphs(std::function<void(MorvikGraph &)> inspect)
    {
        // Each graph is handed to inspect, and the handler returns 0 without showing the dialog.
        m_previous = MorvikGraph::setExecHandler([inspect](MorvikGraph &graph) {
            inspect(graph);
            return 0;
        });
    }
    ~InspectedGraphs() { MorvikGraph::setExecHandler(m_previous); }

private:
    MorvikGraph::ExecHandler m_previous;
};

inline bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    // Truncation makes a reused path hold only the new text. true means only that the file opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    return true;
}

inline QStringList tableTexts(QTableWidget *table, int rows)
{
    QStringList out;
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QStringLiteral("<none>"));
        out << cells.join('|');
    }
    return out;
}

inline QPushButton *button(QWidget *group, const QString &caption)
{
    return findButton(group, caption);
}

inline qv__pc_link__calib_table_t calibRecord(quint32 index, std::initializer_list<qv__pc_link__calib_point_t> points)
{
    qv__pc_link__calib_table_t record;
    record.curveIndex = index;
    // State 2 is also what the load test expects of a successfully loaded curve.
    record.tableState = 2;
    for (const auto &p : points)
        record.points[record.pointCount++] = p;
    std::strcpy(record.calibrationName, "Target curve");
    return record;
}

} // namespace table_test
