/*
 * Shows the institutions as a list of InstitutionWid rows with a single tick and a label naming
 * the ticked one. Build lays out the form, then adds one row per institution, ticking either the
 * first row or the one whose jg_id matches the current id. Each row's tick change reaches
 * RecvUpdateInstitutionCheckBox, which unticks every other row. exec() gives 0 after confirm with
 * a ticked row, whose institution is then stored in chosen_, and 1 after cancel or Escape.
 */
#include "SwitchInstitution.h"

#include "AskDlg.h"
#include "InstitutionWid.h"
#include "OutsideText.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Selectors match the object names set in SetupForm; renaming a widget there drops its style.
const char kSwitchStyle[] = "QWidget#backWid{background-color:rgba(245,245,245,1);}"
                            "QWidget#bottomWid{background-color:white;}"
                            "QLabel#label{font-size:16px;font-family:\"微软雅黑\";color:rgba(51,51,51,1);}"
                            "QPushButton#cancelBtn{font-size:14px;font-family:\"微软雅黑\";border-radius:10px;"
                            "border:1px solid rgba(230,230,230,1);color:rgba(51,51,51,1);background-color:white;}"
                            "QPushButton#confirmBtn{font-size:14px;font-family:\"微软雅黑\";border-radius:10px;"
                            "background-color:rgba(29,169,162,1);color:white;}"
                            "QLabel#currentInstitutionLab{font-size:12px;color:rgba(102,102,102,1);}"
                            "QScrollBar:vertical{width:10px;background:white;margin:0px;}"
                            "QScrollBar::handle:vertical{background:rgb(72,72,72);border-radius:4px;min-height:20px;}"
                            "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;border:none;}"
                            "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}";

// The list's own selection must never show: only the tick marks the choice.
const char kListStyle[] = "QListWidget{background-color:rgba(245,245,245,1);outline:0px;}"
                          "QListWidget::item{background:transparent;color:white;outline:0px;}"
                          "QListWidget::item:hover{background:transparent;color:white;outline:0px;}"
                          "QListWidget::item:selected{background:transparent;color:white;outline:0px;}"
                          "QListWidget::item:selected:active{background:transparent;color:white;outline:0px;}"
                          "QListWidget::item:selected:!active{background:transparent;color:white;outline:0px;}";

// Shown until a row is ticked; ShowCurrent then replaces it with a different prefix.
const char kCurrentPrefix[] = "当前机构：";

}  // namespace

SwitchInstitution::SwitchInstitution(const std::string& currentJgId, const std::vector<InstitutionInfo>& institutions,
                                     QWidget* parent)
    : FramelessDialog(parent)
{
    // Ticks the row whose jg_id equals currentJgId; with no match, no row is ticked and the label
    // keeps its prefix; if several match, all are ticked and the label names the last.
    Build(institutions, false, currentJgId);
}

SwitchInstitution::SwitchInstitution(const std::vector<InstitutionInfo>& institutions, QWidget* parent)
    : FramelessDialog(parent)
{
    // Ticks the first row, so confirm works at once.
    Build(institutions, true, std::string());
}

void SwitchInstitution::Build(const std::vector<InstitutionInfo>& institutions, bool preselectFirst,
                              const std::string& currentJgId)
{
    // SetupForm must come first: the loop below uses listWidget_ and ShowCurrent writes to
    // currentLab_.
    SetupForm();
    listWidget_->setSpacing(27);
    listWidget_->setStyleSheet(QString::fromUtf8(kListStyle));

    for (const InstitutionInfo& institution : institutions) {
        auto* row = new InstitutionWid(institution, listWidget_);
        // rows_ is empty only for the first institution, so with preselectFirst only index 0 is
        // ticked.
        const bool ticked = preselectFirst ? rows_.empty() : institution.jg_id == currentJgId;
        if (ticked) {
            row->SetCheckStatus(true);
            // The tick is set before the connect below, so it cannot reach
            // RecvUpdateInstitutionCheckBox.
            ShowCurrent(institution);
        }
        connect(row, &InstitutionWid::UpdateSwitchInstChBoxStatus, this,
                &SwitchInstitution::RecvUpdateInstitutionCheckBox);
        auto* item = new QListWidgetItem(listWidget_);
        // The item takes the row widget's current size as its size hint.
        item->setSizeHint(row->size());
        listWidget_->setItemWidget(item, row);
        rows_.push_back(row);
    }

    SetSoftShadow(10, 3, QColor(0, 0, 0, 80));
    SetDrag(DragButtons::Left, DragButtons::Any);

    // Connects on_confirmBtn_clicked and on_cancelBtn_clicked to the buttons through their object
    // names confirmBtn and cancelBtn.
    QMetaObject::connectSlotsByName(this);
}

void SwitchInstitution::SetupForm()
{
    setObjectName(QStringLiteral("SwitchInstitution"));
    resize(494, 456);
    setWindowIcon(QIcon(QStringLiteral(":/Classvue/icon/icon.png")));
    setStyleSheet(QString::fromUtf8(kSwitchStyle));

    QWidget* backWid = AddBackWidget(QMargins(9, 9, 9, 9));
    backWid->setMinimumSize(476, 438);

    auto* backLayout = new QVBoxLayout(backWid);
    backLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    backLayout->setSpacing(0);
    backLayout->setContentsMargins(0, 17, 0, 0);

    auto* topWid = new QWidget(backWid);
    topWid->setObjectName(QStringLiteral("topWid"));
    auto* topRow = new QHBoxLayout(topWid);
    topRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* title = new QLabel(QStringLiteral("请选择您最近登录的机构"), topWid);
    title->setObjectName(QStringLiteral("label"));
    topRow->addWidget(title);
    topRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    backLayout->addWidget(topWid);

    auto* listLayout = new QVBoxLayout();
    listLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    listLayout->setContentsMargins(40, 39, 10, 0);
    listWidget_ = new QListWidget(backWid);
    listWidget_->setObjectName(QStringLiteral("listWidget"));
    listWidget_->setFrameShape(QFrame::NoFrame);
    listLayout->addWidget(listWidget_);
    backLayout->addLayout(listLayout);

    auto* bottomWid = new QWidget(backWid);
    bottomWid->setObjectName(QStringLiteral("bottomWid"));
    // Needed so the style sheet background of bottomWid paints on a plain QWidget.
    bottomWid->setAttribute(Qt::WA_StyledBackground);
    bottomWid->setMinimumHeight(75);
    auto* bottomRow = new QHBoxLayout(bottomWid);
    bottomRow->setObjectName(QStringLiteral("horizontalLayout"));
    bottomRow->setSpacing(10);
    bottomRow->setContentsMargins(20, 0, 20, 0);
    currentLab_ = new QLabel(QString::fromUtf8(kCurrentPrefix), bottomWid);
    currentLab_->setObjectName(QStringLiteral("currentInstitutionLab"));
    // Plain text, so institution names are never read as rich text.
    currentLab_->setTextFormat(Qt::PlainText);
    bottomRow->addWidget(currentLab_);
    bottomRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancelBtn_ = new QPushButton(QStringLiteral("取消"), bottomWid);
    cancelBtn_->setObjectName(QStringLiteral("cancelBtn"));
    cancelBtn_->setMinimumSize(75, 24);
    bottomRow->addWidget(cancelBtn_);
    auto* confirmBtn = new QPushButton(QStringLiteral("确定"), bottomWid);
    confirmBtn->setObjectName(QStringLiteral("confirmBtn"));
    confirmBtn->setMinimumSize(75, 24);
    bottomRow->addWidget(confirmBtn);
    backLayout->addWidget(bottomWid);
}

void SwitchInstitution::ShowCurrent(const InstitutionInfo& institution)
{
    currentLab_->setText(
        QStringLiteral("当前选择机构: %1").arg(ShownOutsideText(QString::fromStdString(institution.jg_name))));
}

void SwitchInstitution::SetCancelButtonText(const QString& text)
{
    cancelBtn_->setText(text);
}

void SwitchInstitution::RecvUpdateInstitutionCheckBox()
{
    // sender() is the row that emitted; a call not from an InstitutionWid does nothing.
    auto* chosen = qobject_cast<InstitutionWid*>(sender());
    if (!chosen)
        return;
    // The emitting row keeps its own state; only the others are unticked, and the label names the
    // sender even if it was just unticked.
    for (InstitutionWid* row : rows_) {
        if (row != chosen)
            row->SetCheckStatus(false);
    }
    ShowCurrent(chosen->Institution());
}

void SwitchInstitution::on_confirmBtn_clicked()
{
    // The first ticked row wins; with none ticked, a notice asks for a choice and the dialog stays
    // open.
    for (InstitutionWid* row : rows_) {
        if (row->IsChecked()) {
            chosen_ = row->Institution();
            done(0);
            return;
        }
    }
    AskDlg ask(this);
    ask.SetHintMsg(QStringLiteral("请先选择一个机构"));
    ask.exec();
}

void SwitchInstitution::on_cancelBtn_clicked()
{
    // 1 means leaving; SignInAndChooseInstitution treats any result other than 0 as leaving.
    done(1);
}

void SwitchInstitution::reject()
{
    // Escape and other rejects give the same 1 as the cancel button instead of QDialog's Rejected
    // code, so a reject cannot be mistaken for confirm's 0.
    done(1);
}
