/*
 * Keeps ten row elements and a °C/°F list, and turns them into one compacted table that it emits.
 * Any row change or unit change rebuilds the table from all rows: filled rows are copied in order
 * and, when °F is selected, their temperatures are converted to C. setAnalogTempList sets
 * m_loading so per-row signals during a load do not rebuild, then rebuilds once.
 */
#include "settings/group_analog_temp_input.h"

#include "calc/flow_units.h"
#include "settings/group_analog_temp_input_element.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kFahrenheitIndex = 1;

} // namespace

GroupAnalogTempInput::GroupAnalogTempInput(const QString &title, QWidget *parent)
    : QGroupBox(title, parent)
{
    setObjectName(QStringLiteral("grTempAnalogInput"));
    auto *rows = new QVBoxLayout;
    rows->setSpacing(2); // ten rows beside three other groups
    for (int i = 1; i <= kAivEntryCount; ++i) {
        auto *element = new GroupAnalogTempInputElement(QStringLiteral("element%1").arg(i), this);
        connect(element, &GroupAnalogTempInputElement::sig_elementChanged, this,
                &GroupAnalogTempInput::setAIVListEntry);
        m_elements.append(element);
        rows->addWidget(element);
    }
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("cbTempUnit"));
    m_unit->addItems({QStringLiteral("°C"), QStringLiteral("°F")});
    connect(m_unit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GroupAnalogTempInput::TemperatureSelectChanged);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(rows);
    layout->addWidget(m_unit, 0, Qt::AlignTop);
}

void GroupAnalogTempInput::rebuild()
{
    // Cleared first so slots at and beyond m_count hold zeros and a row emptied since the last
    // rebuild leaves no stale entry.
    std::fill(std::begin(m_table), std::end(m_table), qv__pc_link__ain_t_table_entry_t{});
    m_count = 0;
    // Filled rows keep their order without gaps: with rows 1 and 3 filled, they become entries 0
    // and 1 and the count is 2.
    for (const GroupAnalogTempInputElement *element : qAsConst(m_elements)) {
        if (element->isFilled())
            m_table[m_count++] = element->getTableEntry();
    }
    // Only the table copy is converted; each element's own entry stays in the unit shown in its
    // edits.
    if (m_unit->currentIndex() == kFahrenheitIndex) {
        for (uint32_t i = 0; i < m_count; ++i)
            m_table[i].temperature = float(fahrenheitToCelsius(m_table[i].temperature));
    }
    // Receivers get a pointer into m_table, which the next rebuild overwrites.
    emit sig_AIVList(m_table, m_count);
}

// Entry and name are ignored, because the rebuild reads every element again.
void GroupAnalogTempInput::setAIVListEntry(qv__pc_link__ain_t_table_entry_t, QString)
{
    // Every element's own entry is current; the table is rebuilt from all of them.
    if (!m_loading)
        rebuild();
}

void GroupAnalogTempInput::TemperatureSelectChanged(int)
{
    rebuild();
}

void GroupAnalogTempInput::clearAnalogTempList()
{
    // Not blocked: each cleared edit reaches setAIVListEntry, which rebuilds unless a load is
    // running.
    for (GroupAnalogTempInputElement *element : qAsConst(m_elements))
        element->clearElement();
}

void GroupAnalogTempInput::setAnalogTempList(const qv__pc_link__ain_t_table_entry_t *table,
                                             uint32_t nrOfEntries)
{
    // One announcement of the whole loaded table instead of one per edit.
    m_loading = true;
    clearAnalogTempList();
    // A null table loads nothing; a count above kAivEntryCount is cut to it, e.g. 12 fills all ten
    // rows.
    const uint32_t count = table ? std::min<uint32_t>(nrOfEntries, kAivEntryCount) : 0;
    for (uint32_t i = 0; i < count; ++i)
        m_elements[int(i)]->fillElement(table[i].voltage, table[i].temperature);
    // Stored temperatures are in C, also when the count is corrupt (above 10).
    {
        const QSignalBlocker block(m_unit);
        // Blocked so TemperatureSelectChanged does not rebuild in the middle of the load; the
        // single rebuild below then runs with °C selected and converts nothing.
        m_unit->setCurrentIndex(0);
    }
    m_loading = false;
    rebuild();
}
