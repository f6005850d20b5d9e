#pragma once

#include "link/device_records.h"

#include <QWidget>

class QLineEdit;

// One row of the analog temperature input table: a voltage and the temperature it stands for.
class GroupAnalogTempInputElement : public QWidget
{
    Q_OBJECT
public:
    explicit GroupAnalogTempInputElement(const QString &objectName, QWidget *parent = nullptr);

    qv__pc_link__ain_t_table_entry_t getTableEntry() const { return m_entry; }
    QLineEdit *getLineEditVolt() const { return m_volt; }
    QLineEdit *getLineEditTemp() const { return m_temp; }
    // Both edits hold text; only filled rows enter the table.
    bool isFilled() const;

signals:
    void sig_elementChanged(qv__pc_link__ain_t_table_entry_t entry, QString elementName);

public slots:
    void tempChanged(QString text);
    void voltChanged(QString text);
    void fillElement(float voltage, float temperature);
    void clearElement();

private:
    QLineEdit *m_volt = nullptr;
    QLineEdit *m_temp = nullptr;
    qv__pc_link__ain_t_table_entry_t m_entry;
};
