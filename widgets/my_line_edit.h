#pragma once

#include <QLineEdit>

// Numeric entry field of the settings and simulation pages: a plain line edit whose
// setState(int) slot exists for the pages' wiring and deliberately changes nothing.
class MyLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MyLineEdit(QWidget *parent = nullptr);
    explicit MyLineEdit(const QString &text, QWidget *parent = nullptr);

public slots:
    void setState(int state);
};
