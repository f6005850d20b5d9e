#pragma once

#include "link/message_catalogue.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <algorithm>

// Every response the link delivered, with a copy of its body.
struct Delivered {
    quint32 id = 0;
    QByteArray body;
};

// What a link (LinkController or MorvikComm) announced.
class Recorder : public QObject
{
public:
    template<typename Link>
    explicit Recorder(Link *link)
    {
        connect(link, &Link::sig_DataReceived, this, [this](unsigned int id, unsigned char *body) {
            delivered.append({id, QByteArray(reinterpret_cast<const char *>(body), qMax(bodyLength(id), 0))});
        });
        connect(link, &Link::sig_ConnectionChanged, this, [this, link](int state) {
            connection.append(state);
            connectionAtMs.append(clock.elapsed());
            portAtChange.append(link->portName());
        });
        connect(link, &Link::sig_PortMessage, this, [this](const QString &text) { messages.append(text); });
        connect(link, &Link::sig_SearchStatus, this, [this](const QString &text) { statuses.append(text); });
        clock.start();
    }
    int countOf(quint32 id) const
    {
        return int(std::count_if(delivered.begin(), delivered.end(), [id](const Delivered &d) { return d.id == id; }));
    }

    QVector<Delivered> delivered;
    QVector<int> connection;
    QVector<qint64> connectionAtMs;
    // The link's port as each change was announced; a test may see the change only after the next.
    QStringList portAtChange;
    QStringList messages;
    QStringList statuses;
    QElapsedTimer clock;
};
