#pragma once

#include "app/central_widget.h"
#include "link/device_records.h"
#include "widgets/message_boxes.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QtTest>

#include <cstring>

// Answers every modal box with OK and remembers it, for as long as it lives.
class RecordedBoxes
{
public:
    RecordedBoxes()
    {
        m_previous = MessageBoxes::setHandler([this](const MessageBoxes::Request &request) {
            boxes.append(request);
            return QMessageBox::Ok;
        });
    }
    ~RecordedBoxes() { MessageBoxes::setHandler(m_previous); }

    QVector<MessageBoxes::Request> boxes;

private:
    MessageBoxes::Handler m_previous;
};

inline QPushButton *findButton(QWidget *parent, const QString &caption)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == caption)
            return button;
    }
    return nullptr;
}

// A record as the signal carried it (the records have no declared meta-type).
template <typename Record>
Record spiedRecord(const QSignalSpy &spy, int call = 0, int argument = 0)
{
    return *static_cast<const Record *>(spy.at(call).at(argument).constData());
}

inline void registerRecordTypes()
{
    qRegisterMetaType<qv__pc_link__live_data_t>("qv__pc_link__live_data_t");
    qRegisterMetaType<qv__pc_link__hardware_config_t>("qv__pc_link__hardware_config_t");
    qRegisterMetaType<qv__pc_link__calib_table_t>("qv__pc_link__calib_table_t");
    qRegisterMetaType<qv__pc_link__fluid_table_t>("qv__pc_link__fluid_table_t");
    qRegisterMetaType<qv__pc_link__calib_config_t>("qv__pc_link__calib_config_t");
    qRegisterMetaType<qv__pc_link__force_measurement_data_t>("qv__pc_link__force_measurement_data_t");
    qRegisterMetaType<qv__pc_link__result_t *>("qv__pc_link__result_t*");
}

// Bytes that differ in every position, so a shifted or dropped field shows.
inline QByteArray patterned(int size, int seed = 3)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

template <typename Record>
QByteArray bytesOf(const Record &record)
{
    return recordToBytes(record);
}

// "r,e,i" lamp states of memories RAM, external, internal.
inline QString readLamps(const CentralWidget *central)
{
    return QStringLiteral("%1,%2,%3").arg(central->readLampState(1)).arg(central->readLampState(2))
        .arg(central->readLampState(3));
}

inline QString writeLamps(const CentralWidget *central)
{
    return QStringLiteral("%1,%2,%3").arg(central->writeLampState(1)).arg(central->writeLampState(2))
        .arg(central->writeLampState(3));
}
