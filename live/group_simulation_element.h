#pragma once

#include <QGroupBox>
#include <QString>

class MyLineEdit;
class QLabel;
class QPushButton;

// One forcing row of the input simulation: name, value field and "Simulate".
class GroupSimulationElement : public QGroupBox
{
    Q_OBJECT
public:
    explicit GroupSimulationElement(const QString &name, QWidget *parent = nullptr);

    QString text() const;

    // Width the name needs in full; the group lines all names up to the widest.
    int labelWidthHint() const;
    void setLabelWidth(int widthPx);

signals:
    void ButtonSimulationClicked(QString simValue);

public slots:
    void SimulationButtonClicked();
    void clearLineEdit();
    void setText(QString text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitValueField();

    QLabel *m_label = nullptr;
    MyLineEdit *m_value = nullptr;
    QPushButton *m_button = nullptr;
};
