/*
 * Declares the editor for one fluid: it keeps the viscosity and density point lists, the device
 * record built from them, and the child widgets that show and edit them. Read-only accessors
 * expose the lists, the record and the widgets. Slots cover loading, saving, clearing, per-cell
 * edits, the graph and activation. Two signals pass an activation index, or a whole record with a
 * sender name, to whoever is connected. Private helpers fill, clear, attach and detach the two
 * tables.
 */
#pragma once

#include "curves/fluid_point_list.h"
#include "link/device_records.h"

#include <QGroupBox>
#include <QMetaObject>
#include <QString>

#include <cstdint>

class QIODevice;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class Switch;

// One of the five fluids: viscosity and density tables over temperature, loaded from and saved to
// *.fcv files, edited in place; hands the fluid's device record upward after every change.
class GroupFluidData : public QGroupBox
{
    Q_OBJECT
public:
    explicit GroupFluidData(const QString &objectName, QWidget *parent = nullptr);

    const FluidPointList &viscosity() const { return m_viscosity; }
    const FluidPointList &density() const { return m_density; }
    const qv__pc_link__fluid_table_t &record() const { return m_record; }
    QTableWidget *viscosityTable() const { return m_viscosityTable; }
    QTableWidget *densityTable() const { return m_densityTable; }
    QStackedWidget *stack() const { return m_stack; }
    Switch *tableSwitch() const { return m_switch; }
    QLineEdit *nameEdit() const { return m_name; }
    // 0..4 from the object name "grFluidData_1" ... "grFluidData_5"; -1 for any other name.
    int fluidIndexFromName() const;

signals:
    void sig_ActivateFluid(uint32_t index);
    // The record travels by value, so a receiver gets its own copy of the table as it was when the
    // signal was emitted.
    void sig_writeFluidTable(qv__pc_link__fluid_table_t fluidTable, QString sender);

public slots:
    void openFluidFile();
    void clearFluidData();
    void changeTable();
    bool importFromTextStream(QIODevice *file);
    void writeToFile();
    void ViscosityListChanged(int row, int column);
    void DensityListChanged(int row, int column);
    void setActivateButtonVisible(bool visible);
    void setFluidTable(qv__pc_link__fluid_table_t fluidTable);
    void ShowGraphModal();
    void convertToFWStruct();
    void writeToTargetSet();
    void activateFluid();
    void FluidTextChanged(QString textIN);

private:
    void buildWidgets();
    void refuseFluidFile(const QString &path, const QString &text);
    QTableWidget *makeTable(const QString &valueHeader);
    void attachTables();
    void detachTables();
    void fillTables();
    void clearTablesAndName();
    // Takes the table widget and the list it mirrors as arguments, so one routine can serve the
    // viscosity pair and the density pair alike.
    void cellChanged(QTableWidget *table, FluidPointList &list, int row, int column);

    FluidPointList m_viscosity;
    FluidPointList m_density;
    // The empty braces value-initialise the record, so every field reads as zero until a table is
    // loaded, received or converted.
    qv__pc_link__fluid_table_t m_record{};

    QPushButton *m_load = nullptr;
    QPushButton *m_save = nullptr;
    Switch *m_switch = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTableWidget *m_viscosityTable = nullptr;
    QTableWidget *m_densityTable = nullptr;
    QPushButton *m_graph = nullptr;
    QPushButton *m_clear = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_activate = nullptr;
    // Each table's connection is held on its own, so one can be broken without touching the other;
    // a default-constructed handle refers to no connection at all.
    QMetaObject::Connection m_viscosityConnection;
    QMetaObject::Connection m_densityConnection;
};
