/*
 * Builds the About dialog: a rounded light panel with a close button, the logo, the product name
 * and a version line. The text is filled in later through SetVersion. The only result it sets
 * itself is 2, from the close button.
 */
#include "AboutDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

const char kAboutStyle[] = "QWidget#backWid{background-color:rgba(245,245,245,1);border-radius:4px;}"
                           "QPushButton#closeBtn{border:none;background:transparent;}"
                           "QLabel#AboutLab{font-size:24px;font-family:\"MicroSoft Yahei\";color:rgba(51,51,51,1);}"
                           "QLabel#versionLogoLab,QLabel#versionNumLab{font-size:12px;color:rgba(102,102,102,1);}";

}  // namespace

AboutDlg::AboutDlg(QWidget* parent) : FramelessDialog(parent)
{
    SetupForm();
    // The shadow is drawn in the 18 px by which the dialog (494 x 456) exceeds the panel's minimum
    // size (476 x 438).
    SetDropShadow(30, QColor(0, 0, 0, 31));
    SetDrag(DragButtons::Left, DragButtons::Any);

    // This wires on_closeBtn_clicked to the child named closeBtn. It must run after SetupForm has
    // created the children, or the slot stays unconnected.
    QMetaObject::connectSlotsByName(this);
}

void AboutDlg::SetupForm()
{
    setObjectName(QStringLiteral("AboutDlg"));
    resize(494, 456);
    setStyleSheet(QString::fromUtf8(kAboutStyle));

    QWidget* backWid = AddBackWidget();
    backWid->setMinimumSize(476, 438);

    auto* grid = new QGridLayout(backWid);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(32);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* closeRow = new QHBoxLayout();
    closeRow->setContentsMargins(0, 14, 13, 0);
    closeRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QPushButton* closeBtn = MakeCloseButton(QStringLiteral(":/Classvue/Resources/slices/close.png"), backWid);
    closeBtn->setIconSize(QSize(13, 13));
    closeRow->addWidget(closeBtn);
    grid->addLayout(closeRow, 0, 0);

    // Grid rows 2 and 3 stay empty. The expanding spacers in rows 1 and 6 share the free height,
    // so the logo and text block sit centred under the close row.
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);

    auto* logoRow = new QHBoxLayout();
    logoRow->setContentsMargins(0, 10, 0, 0);
    logoRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* logo = new QLabel(backWid);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setMaximumSize(82, 82);
    logo->setPixmap(QPixmap(QStringLiteral(":/Classvue/icon/icon.png")));
    logo->setScaledContents(true);
    logoRow->addWidget(logo);
    logoRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(logoRow, 4, 0);

    auto* textColumn = new QVBoxLayout();
    textColumn->setSpacing(13);
    auto* aboutLab = new QLabel(QStringLiteral("Marovi学生版"), backWid);
    aboutLab->setObjectName(QStringLiteral("AboutLab"));
    aboutLab->setAlignment(Qt::AlignCenter);
    textColumn->addWidget(aboutLab);
    auto* versionRow = new QHBoxLayout();
    versionRow->setSpacing(3);
    auto* versionLogoLab = new QLabel(QStringLiteral("版本"), backWid);
    versionLogoLab->setObjectName(QStringLiteral("versionLogoLab"));
    versionLogoLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Both halves stretch equally. The right-aligned "版本" and the left-aligned number therefore
    // meet at the panel's centre line.
    versionRow->addWidget(versionLogoLab, 1);
    versionNumLab_ = new QLabel(backWid);
    versionNumLab_->setObjectName(QStringLiteral("versionNumLab"));
    // Plain text, so a version string from outside is shown literally and never rendered as rich
    // text.
    versionNumLab_->setTextFormat(Qt::PlainText);
    versionRow->addWidget(versionNumLab_, 1);
    textColumn->addLayout(versionRow);
    grid->addLayout(textColumn, 5, 0);

    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 0);
}

void AboutDlg::SetVersion(const QString& version)
{
    versionNumLab_->setText(version);
}

void AboutDlg::on_closeBtn_clicked()
{
    // exec() returns 2 here, which keeps the close button distinguishable from Escape, which gives
    // 0.
    done(2);
}
