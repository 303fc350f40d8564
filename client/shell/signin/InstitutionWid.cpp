/*
 * Builds one institution row and keeps its tick in step with the user's choice. A press anywhere
 * on the row ticks the box and emits UpdateSwitchInstChBoxStatus. That includes a press on the
 * tick box, which passes presses on. The box's own clicked signal is forwarded to the same signal.
 */
#include "InstitutionWid.h"

#include "CustomCheckBox.h"
#include "OutsideText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSpacerItem>

InstitutionWid::InstitutionWid(const InstitutionInfo& institution, QWidget* parent)
    : QWidget(parent),
      institution_(institution)
{
    SetupForm();
    // A signal-to-signal connection: a clicked from the box, which a mouse press never produces,
    // still reports the row as chosen.
    connect(checkBox_, &CustomCheckBox::clicked, this, &InstitutionWid::UpdateSwitchInstChBoxStatus);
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
    // The plain-text format, set before the text, keeps the name from being read as markup.
    nameLab->setText(ShownOutsideText(QString::fromStdString(institution_.jg_name)));
    row->addWidget(nameLab);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    checkBox_ = new CustomCheckBox(this);
    checkBox_->setObjectName(QStringLiteral("customCheckBox"));
    checkBox_->setFixedSize(21, 21);
    row->addWidget(checkBox_);
}

void InstitutionWid::SetCheckStatus(bool checked)
{
    checkBox_->SetChecked(checked);
    checkBox_->update();
}

bool InstitutionWid::IsChecked() const
{
    return checkBox_->IsChecked();
}

void InstitutionWid::mousePressEvent(QMouseEvent* event)
{
    // Presses on the box travel here too, so the row is chosen wherever it is hit.
    SetCheckStatus(true);
    // Only this row's tick is set here; nothing in the row ever removes a tick.
    emit UpdateSwitchInstChBoxStatus();
    QWidget::mousePressEvent(event);
}
