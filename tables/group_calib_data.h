#pragma once

#include "curves/calibration_curve_data.h"
#include "link/device_records.h"

#include <QGroupBox>
#include <QString>

#include <cstdint>

class QLineEdit;
class QPushButton;
class QTableWidget;

// One of the five calibration curves: loads a rig's *.sav file, edits points and the curve name, and
// hands the curve's device record upward after every change.
class GroupCalibData : public QGroupBox
{
    Q_OBJECT
public:
    static constexpr int kRowCount = kCalibPointCount;

    explicit GroupCalibData(const QString &objectName, QWidget *parent = nullptr);

    const CalibrationCurveData &curve() const { return m_curve; }
    const qv__pc_link__calib_table_t &record() const { return m_record; }
    QTableWidget *table() const { return m_table; }
    // Where the checksum library is looked for; empty (the default) means the tool's installation.
    void setChecksumLibraryDir(const QString &dir) { m_checksumDir = dir; }
    // 0..4 from the object name "grCalibData_1" ... "grCalibData_5"; -1 for any other name.
    int curveIndexFromName() const;

signals:
    void sig_writeCalibTable(qv__pc_link__calib_table_t calibTable, QString sender);
    void sig_ActivateCalib(uint32_t index);

public slots:
    void openCalibFile();
    void clearCalibData();
    void setCalibDataFromTarget(qv__pc_link__calib_table_t calibTableIN);
    void writeToTargetSet();
    void convertSAVFileToFWStruct();
    void convertWidgetsToFWStruct();
    void activateCalib();
    void setActivateButtonVisible(bool visible);
    void CalibrationTextChanged(QString text);
    void CalibDataTableChanged(int row, int column);
    void ShowGraphModal();

private:
    void buildWidgets();
    void showCurve();
    void fail(const QString &path, const QString &text);
    bool checksumValid(const QString &path);

    CalibrationCurveData m_curve;
    qv__pc_link__calib_table_t m_record{};
    QString m_checksumDir;

    QPushButton *m_load = nullptr;
    QTableWidget *m_table = nullptr;
    QLineEdit *m_serialNumber = nullptr;
    QLineEdit *m_jobNumber = nullptr;
    QLineEdit *m_modelNumber = nullptr;
    QLineEdit *m_calibrationDate = nullptr;
    QLineEdit *m_averageTemperature = nullptr;
    QLineEdit *m_calibrationName = nullptr;
    QPushButton *m_graph = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_activate = nullptr;
};
