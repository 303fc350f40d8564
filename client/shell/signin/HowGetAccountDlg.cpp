/*
 * Builds the account-help window's form: a white back widget holding a one-column grid. The grid
 * has a bold centred title, a 255 x 250 scaled picture and a wrapped explanation. The constructor
 * then marks the dialog delete-on-close and gives it a 20 px shadow, so each instance frees itself
 * when closed.
 */
#include "HowGetAccountDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

HowGetAccountDlg::HowGetAccountDlg(QWidget* parent) : FramelessDialog(parent)
{
    SetupForm();
    setAttribute(Qt::WA_DeleteOnClose);
    SetDropShadow(20, QColor(0, 0, 0, 170));
}

void HowGetAccountDlg::SetupForm()
{
    setObjectName(QStringLiteral("HowGetAccountDlg"));
    resize(281, 379);
    setStyleSheet(QStringLiteral("QWidget#backWid{background-color:white;}"
                                 "QLabel#Lab{font-size:16px;font-weight:bold;color:rgba(51,51,51,1);}"
                                 "QLabel#Lab2{font-size:12px;color:rgba(102,102,102,1);}"));

    QWidget* backWid = AddBackWidget();
    // The back widget's minimum is 18 px smaller than the 281 x 379 window in each direction.
    backWid->setMinimumSize(263, 361);

    auto* grid = new QGridLayout(backWid);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(10, 9, 5, 9);
    auto* lab = new QLabel(QStringLiteral("使用手机在【个人中心】操作"), backWid);
    lab->setObjectName(QStringLiteral("Lab"));
    lab->setAlignment(Qt::AlignCenter);
    grid->addWidget(lab, 0, 0);
    auto* qrImg = new QLabel(backWid);
    qrImg->setObjectName(QStringLiteral("qrImg"));
    qrImg->setFixedSize(255, 250);
    qrImg->setPixmap(QPixmap(QStringLiteral(":/login/Resources/login/how_get_help.png")));
    qrImg->setScaledContents(true);
    grid->addWidget(qrImg, 1, 0);
    auto* lab2 = new QLabel(QStringLiteral("请到“个人中心-帐号安全“中，通过绑定手机，来获取帐号和设置密码"), backWid);
    lab2->setObjectName(QStringLiteral("Lab2"));
    lab2->setWordWrap(true);
    grid->addWidget(lab2, 2, 0);
}
