#pragma once

#include "widgets/message_boxes.h"

#include <QStringList>
#include <QVector>

#include <functional>

// Answers every modal box and remembers it, for as long as it lives; the handler installed before
// comes back afterwards. The answer is OK unless the test sets `answer`.
class RecordedBoxes
{
public:
    using Answer = std::function<QMessageBox::StandardButton(const MessageBoxes::Request &)>;

    RecordedBoxes()
    {
        m_previous = MessageBoxes::setHandler([this](const MessageBoxes::Request &request) {
            boxes.append(request);
            return answer ? answer(request) : QMessageBox::Ok;
        });
    }
    ~RecordedBoxes() { MessageBoxes::setHandler(m_previous); }
    RecordedBoxes(const RecordedBoxes &) = delete;
    RecordedBoxes &operator=(const RecordedBoxes &) = delete;

    // Every box as title, separator and text.
    QStringList texts(const QString &separator = QStringLiteral(": ")) const
    {
        QStringList out;
        for (const MessageBoxes::Request &box : boxes)
            out << box.title + separator + box.text;
        return out;
    }
    // The same, with the text alone where a box has no title.
    QStringList textsWithoutEmptyTitles() const
    {
        QStringList out;
        for (const MessageBoxes::Request &box : boxes)
            out << (box.title.isEmpty() ? box.text : box.title + QStringLiteral(": ") + box.text);
        return out;
    }

    QVector<MessageBoxes::Request> boxes;
    Answer answer;

private:
    MessageBoxes::Handler m_previous;
};
