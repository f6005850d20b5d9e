#pragma once

#include "link/device_records.h"

#include <QGroupBox>
#include <QVector>

#include <cstdint>

class GroupAnalogTempInputElement;
class QComboBox;

// "Analog Temp Input": up to ten voltage/temperature pairs with which the target turns its analog
// input voltage into a temperature. Filled rows are compacted into the table, temperatures in C.
class GroupAnalogTempInput : public QGroupBox
{
    Q_OBJECT
public:
    explicit GroupAnalogTempInput(const QString &title, QWidget *parent = nullptr);

    const qv__pc_link__ain_t_table_entry_t *table() const { return m_table; }
    uint32_t entryCount() const { return m_count; }
    GroupAnalogTempInputElement *element(int index) const { return m_elements.value(index); }

signals:
    void sig_AIVList(qv__pc_link__ain_t_table_entry_t *table, uint32_t count);

public slots:
    void setAIVListEntry(qv__pc_link__ain_t_table_entry_t entry, QString elementName);
    void TemperatureSelectChanged(int index);
    void clearAnalogTempList();
    void setAnalogTempList(const qv__pc_link__ain_t_table_entry_t *table, uint32_t nrOfEntries);

private:
    void rebuild();

    QVector<GroupAnalogTempInputElement *> m_elements;
    QComboBox *m_unit = nullptr;
    qv__pc_link__ain_t_table_entry_t m_table[kAivEntryCount] = {};
    uint32_t m_count = 0;
    bool m_loading = false;
};
