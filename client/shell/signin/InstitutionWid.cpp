#include "InstitutionWid.h"

#include "CustomCheckBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSpacerItem>

InstitutionWid::InstitutionWid(const InstitutionInfo& institution, QWidget* parent)
    : QWidget(parent),
      m_institution(institution)
{
    SetupForm();
    connect(m_checkBox, &CustomCheckBox::clicked, this, &InstitutionWid::UpdateSwitchInstChBoxStatus);
}

void InstitutionWid::SetupForm()
{
    setObjectName(QStringLiteral("InstitutionWid"));
    resize(365, 21);
    setMinimumWidth(365);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#InstitutionWid{background-color:white;}"
                                 "QLabel#institutionNameLab{font-size:16px;font-family:\"微软雅黑\";"
                                 "color:rgba(51,51,51,1);}"));

    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    auto* nameLab = new QLabel(this);
    nameLab->setObjectName(QStringLiteral("institutionNameLab"));
    nameLab->setTextFormat(Qt::PlainText);
    nameLab->setText(QString::fromStdString(m_institution.jg_name));
    row->addWidget(nameLab);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_checkBox = new CustomCheckBox(this);
    m_checkBox->setObjectName(QStringLiteral("customCheckBox"));
    m_checkBox->setFixedSize(21, 21);
    row->addWidget(m_checkBox);
}

void InstitutionWid::SetCheckStatus(bool checked)
{
    m_checkBox->SetChecked(checked);
    m_checkBox->update();
}

bool InstitutionWid::IsChecked() const
{
    return m_checkBox->IsChecked();
}

void InstitutionWid::mousePressEvent(QMouseEvent* event)
{
    // Presses on the box travel here too, so the row is chosen wherever it is hit.
    SetCheckStatus(true);
    emit UpdateSwitchInstChBoxStatus();
    QWidget::mousePressEvent(event);
}
