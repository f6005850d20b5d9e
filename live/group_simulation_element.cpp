#include "live/group_simulation_element.h"

#include "live/my_line_edit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kLabelWidthPx = 100;
constexpr int kValueWidthPx = 50;
constexpr int kButtonWidthPx = 100;
} // namespace

GroupSimulationElement::GroupSimulationElement(const QString &name, QWidget *parent)
    : QGroupBox(parent)
    , m_label(new QLabel(name, this))
    , m_value(new MyLineEdit(this))
    , m_button(new QPushButton(tr("Simulate"), this))
{
    m_label->setFixedWidth(kLabelWidthPx);
    m_value->setFixedWidth(kValueWidthPx);
    m_button->setFixedWidth(kButtonWidthPx);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_value);
    layout->addWidget(m_button);

    connect(m_button, &QPushButton::clicked, this, &GroupSimulationElement::SimulationButtonClicked);
}

QString GroupSimulationElement::text() const
{
    return m_value->text();
}

void GroupSimulationElement::SimulationButtonClicked()
{
    emit ButtonSimulationClicked(m_value->text());
}

void GroupSimulationElement::clearLineEdit()
{
    m_value->clear();
}

void GroupSimulationElement::setText(QString text)
{
    m_value->setText(text);
}
