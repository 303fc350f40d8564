/*
 * Builds a translucent overlay window. A backdrop child, backWid_, fills the window and holds the
 * buttons, the label and the loading animation, which are placed by hand. SetMaskType() hides
 * every child, records the mode and restyles the backdrop. showEvent() then shows and places only
 * that mode's children, and resizeEvent() re-places them without showing any. SetProgress()
 * rewrites the label text according to the mode. The children are held as QPointer, so a deleted
 * child is skipped rather than used.
 */
#include "MaskBackWid.h"

#include "GifLoadingWid.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {

const char kLightBackdrop[] = "QWidget#backWid{ background:rgba(0,0,0,0.3); }";
const char kDarkBackdrop[] = "QWidget#backWid{ background:rgba(0,0,0,0.5); }";
// The children's look stays with the backdrop whichever mode is set.
const char kChildrenStyle[] =
    "QPushButton{font:bold 16px \"Microsoft Yahei\";border:none;color:white;border-radius:2px;}"
    "QLabel{font:17px \"Microsoft Yahei\";color:white;}"
    "#startLiveBtn{background:rgba(243, 152, 2, 1);}";

// Example: a 961×448 mask and a 260×47 button give (480 − 130, 224 − 23) = (350, 201).
void Centre(QWidget* child, const QWidget* mask)
{
    child->move((mask->width() / 2) - (child->width() / 2), (mask->height() / 2) - (child->height() / 2));
}

}  // namespace

MaskBackWid::MaskBackWid(QWidget* parent) : QWidget(parent)
{
    BuildForm();
    // Qt::Window makes the mask its own top-level window even with a parent. The translucent
    // background lets the rgba alpha of backWid_ show what lies beneath.
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
}

void MaskBackWid::BuildForm()
{
    setObjectName(QStringLiteral("MaskBackWid"));
    resize(961, 448);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    backWid_ = new QWidget(this);
    backWid_->setObjectName(QStringLiteral("backWid"));
    // A plain QWidget paints a style-sheet background only with WA_StyledBackground set.
    backWid_->setAttribute(Qt::WA_StyledBackground, true);
    // This sheet holds until the first SetMaskType(), which replaces the backdrop rule while
    // keeping kChildrenStyle.
    backWid_->setStyleSheet(QStringLiteral("QWidget#backWid\n{\nbackground:rgba(0,0,0,0.5);\n}") +
                            QString::fromUtf8(kChildrenStyle));
    auto* backGrid = new QGridLayout(backWid_);
    backGrid->setSpacing(6);
    grid->addWidget(backWid_, 0, 0);

    // The children are placed by hand (show and resize), not by the grid. Their
    // names are the mask's own: the mask lies inside windows whose forms connect
    // their slots by name (a window's "closeBtn" must stay its own button).
    startLiveBtn_ = new QPushButton(QStringLiteral("开始上课"), backWid_);
    startLiveBtn_->setObjectName(QStringLiteral("startLiveBtn"));
    startLiveBtn_->setMinimumSize(260, 47);
    startLiveBtn_->resize(260, 47);
    startLiveBtn_->setFlat(true);
    startLiveBtn_->setStyleSheet(QStringLiteral("background:rgba(243, 152, 2, 1);"));

    closeBtn_ = new QPushButton(backWid_);
    closeBtn_->setObjectName(QStringLiteral("maskCloseBtn"));
    closeBtn_->setIcon(QIcon(QStringLiteral(":/topTool/Resources/title/closeBtn.png")));
    closeBtn_->setIconSize(QSize(22, 23));
    closeBtn_->setFixedSize(22, 23);
    closeBtn_->setFlat(true);

    minBtn_ = new QPushButton(backWid_);
    minBtn_->setObjectName(QStringLiteral("maskMinBtn"));
    minBtn_->setIcon(QIcon(QStringLiteral(":/topTool/Resources/title/smallBtn.png")));
    minBtn_->setIconSize(QSize(22, 23));
    minBtn_->setFixedSize(22, 23);
    minBtn_->setFlat(true);

    progressLab_ = new QLabel(QStringLiteral("正在加载"), backWid_);
    progressLab_->setObjectName(QStringLiteral("progressLab"));
    progressLab_->setMinimumWidth(500);
    progressLab_->setAlignment(Qt::AlignCenter);
    progressLab_->adjustSize();

    // The loading dialog serves here as a plain child picture inside the mask.
    loading_ = new GifLoadingWid(backWid_);
    loading_->setObjectName(QStringLiteral("loadingWid"));
    loading_->setWindowFlags(Qt::Widget);
    loading_->adjustSize();

    // Everything starts hidden; only PlaceChildren(true, …) in showEvent() reveals the current
    // mode's children.
    HideChildren();

    connect(startLiveBtn_.data(), &QPushButton::clicked, this, &MaskBackWid::EmitStartSignal);
    connect(minBtn_.data(), &QPushButton::clicked, this, &MaskBackWid::EmitMinMain);
    connect(closeBtn_.data(), &QPushButton::clicked, this, [this] {
        // Disabling minimise before the signal stops it from taking clicks while the receiver
        // closes the window.
        if (minBtn_)
            minBtn_->setEnabled(false);
        emit EmitCloseMain();
    });
}

void MaskBackWid::HideChildren()
{
    // The braced list converts each QPointer to a plain pointer, so a child that has been deleted
    // appears as null and is skipped.
    for (QWidget* child : {static_cast<QWidget*>(startLiveBtn_.data()), static_cast<QWidget*>(closeBtn_.data()),
                           static_cast<QWidget*>(minBtn_.data()), static_cast<QWidget*>(progressLab_.data()),
                           static_cast<QWidget*>(loading_.data())}) {
        if (child)
            child->hide();
    }
}

void MaskBackWid::SetMaskType(int mode)
{
    HideChildren();
    mode_ = mode;
    const QString children = QString::fromUtf8(kChildrenStyle);
    switch (mode) {
    // Modes 0 and 5 share the light backdrop; mode 5's animation appears only when the mask is
    // shown.
    case 0:
    case 5:
        // setStyleSheet replaces the whole sheet, so the children's rules are appended again each
        // time.
        backWid_->setStyleSheet(QString::fromUtf8(kLightBackdrop) + children);
        break;
    case 1:
        backWid_->setStyleSheet(QString::fromUtf8(kDarkBackdrop) + children);
        break;
    case 2:
    case 3:
    case 4: {
        backWid_->setStyleSheet(QString::fromUtf8(kLightBackdrop) + children);
        // Indexed by mode − 2: mode 2 → 0, 3 → 1, 4 → 2. Only these three cases reach this line,
        // so the index stays in range.
        static const char* const kTexts[] = {"正在上传作业", "正在加载图片", "正在上传课件 当前已上传: 0 %"};
        if (progressLab_)
            progressLab_->setText(QString::fromUtf8(kTexts[mode - 2]));
        break;
    }
    default:
        break;
    }
}

int MaskBackWid::SetProgress(int sent, int total)
{
    // A total of 0 has no percent; it reads as nothing sent yet.
    const int percent = total != 0 ? static_cast<int>(static_cast<double>(sent) / total * 100) : 0;
    if (!progressLab_)
        return mode_;
    switch (mode_) {
    case 2:
        if (percent == 100)
            progressLab_->setText(QStringLiteral("正在上传作业 当前已上传: 99%"));
        else
            progressLab_->setText(QStringLiteral("正在上传作业 当前已上传: %1 %").arg(percent));
        break;
    case 3:
        progressLab_->setText(QStringLiteral("正在加载图片 当前已上传: %1 %").arg(percent));
        break;
    case 4:
        progressLab_->setText(QStringLiteral("正在上传课件 当前已上传: %1 %").arg(percent));
        break;
    default:
        break;
    }
    return mode_;
}

void MaskBackWid::PlaceChildren(bool show, bool resizing)
{
    // place() puts a child at a fixed point; centred() shows it first, sizes it and then centres
    // it.
    auto place = [show](QWidget* child, const QPoint& at) {
        if (!child)
            return;
        child->move(at);
        if (show)
            child->show();
    };
    auto centred = [this, show](QWidget* child) {
        if (!child)
            return;
        if (show)
            child->show();
        child->adjustSize();  // its text or style may have changed its size
        Centre(child, this);
    };
    switch (mode_) {
    case 1:
        centred(startLiveBtn_);
        place(closeBtn_, QPoint(width() - 35, 5));
        // With a 961-px-wide mask, close sits at x 926 and minimise at x 901 after show, or at x
        // 876 when re-placed after a resize.
        place(minBtn_, QPoint(width() - (resizing ? 85 : 60), 5));
        break;
    case 2:
    case 3:
    case 4:
        centred(progressLab_);
        break;
    case 5:
        centred(loading_);
        break;
    default:
        break;
    }
}

void MaskBackWid::showEvent(QShowEvent* event)
{
    // Hiding first clears the children of any earlier mode before only the current mode's are
    // shown.
    HideChildren();
    PlaceChildren(true, false);
    QWidget::showEvent(event);
}

void MaskBackWid::resizeEvent(QResizeEvent* event)
{
    // The base runs first, so width() and height() are already the new size. With show false,
    // hidden children stay hidden.
    QWidget::resizeEvent(event);
    PlaceChildren(false, true);
}
