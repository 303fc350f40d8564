/*
 * Builds and runs the pop-out video window: a black bar with the name, a rotate button and a close
 * button above a native drawing area of at least 418 by 253 px, all inside a 3 px border. While no
 * button is held, each mouse move sorts the pointer into a border region and sets the cursor to
 * match. A left press then either drags the window (inside) or grabs the mouse and resizes from
 * that edge or corner until release. Every way of closing leads into RequestRestore, and the
 * restoreSent_ flag lets the restore request go out once; SetNoRestore and the close button set
 * that flag first.
 */
#include "ExternalWindow.h"

#include "OutsideText.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <glog/logging.h>

#include <algorithm>

namespace {

// Width of the resize border and also the layout margin, so the border strip is exactly the margin
// around the bar and the drawing area.
constexpr int kBorder = 3;
// Pixel width that SetVideoData elides the name to.
constexpr int kNameWidth = 308;

// The selectors match the object names given in BuildForm, so renaming a widget drops its style.
const char kStyleSheet[] = "#VideoRender{background:#333333;}"
                           "#top_wid_{background:black;}"
                           "#render_wid_{background:#333333;border-radius:4px;}"
                           "QPushButton{border:none;background:transparent;}"
                           "QLabel,QPushButton{font-family:\"Microsoft YaHei\";color:white;}";

}  // namespace

ExternalWindow::ExternalWindow(QWidget* parent) : QWidget(parent)
{
    // Registered before any connection, so the signals' TransportVideoData, VideoRotate and
    // std::string arguments can go through queued connections.
    RegisterVideoTileTypes();
    BuildForm();
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowSystemMenuHint);
    // The window is deleted once it has closed, so a raw pointer kept to it dangles after that.
    setAttribute(Qt::WA_DeleteOnClose);
}

void ExternalWindow::BuildForm()
{
    // The stylesheet's #VideoRender selector matches on this name.
    setObjectName(QStringLiteral("VideoRender"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString::fromUtf8(kStyleSheet));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);

    topWid_ = new QWidget(this);
    topWid_->setObjectName(QStringLiteral("top_wid_"));
    // A plain QWidget paints its stylesheet background only with WA_StyledBackground set.
    topWid_->setAttribute(Qt::WA_StyledBackground, true);
    auto* top = new QHBoxLayout(topWid_);
    top->setSpacing(10);
    top->setContentsMargins(6, 5, 7, 5);
    nameLab_ = new QLabel(topWid_);
    nameLab_->setObjectName(QStringLiteral("nameLab"));
    nameLab_->setTextFormat(Qt::PlainText);
    top->addWidget(nameLab_);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    rotateBtn_ = new QPushButton(topWid_);
    // The button object names bind the buttons to the on_<name>_clicked slots through
    // connectSlotsByName at the end of BuildForm.
    rotateBtn_->setObjectName(QStringLiteral("rotateBtn"));
    rotateBtn_->setFlat(true);
    rotateBtn_->setFixedSize(68, 16);
    rotateBtn_->setIcon(QIcon(QStringLiteral(":/kro/Resources/kro/rotate_external_btn.png")));
    rotateBtn_->setIconSize(QSize(68, 16));
    top->addWidget(rotateBtn_);
    closeBtn_ = new QPushButton(topWid_);
    closeBtn_->setObjectName(QStringLiteral("closeBtn"));
    closeBtn_->setFlat(true);
    closeBtn_->setFixedSize(15, 15);
    closeBtn_->setIcon(QIcon(QStringLiteral(":/kro/Resources/kro/external_close.png")));
    closeBtn_->setIconSize(QSize(10, 10));
    top->addWidget(closeBtn_);
    layout->addWidget(topWid_);

    renderWid_ = new QWidget(this);
    renderWid_->setObjectName(QStringLiteral("render_wid_"));
    renderWid_->setMinimumSize(418, 253);
    renderWid_->setAttribute(Qt::WA_StyledBackground, true);
    // The library draws into this widget's own X window.
    renderWid_->setAttribute(Qt::WA_NativeWindow);
    // Only this widget becomes native; its parents do not get native windows of their own.
    renderWid_->setAttribute(Qt::WA_DontCreateNativeAncestors);
    layout->addWidget(renderWid_);

    // Tracking makes moves arrive with no button held. A child that does not handle a move passes
    // it up to this window, so the border cursor updates over the bar too.
    for (QWidget* tracked : {static_cast<QWidget*>(this), topWid_, static_cast<QWidget*>(nameLab_), renderWid_})
        tracked->setMouseTracking(true);

    QMetaObject::connectSlotsByName(this);
}

void ExternalWindow::SetVideoData(const TransportVideoData& data)
{
    // The whole data is kept, so rotate and restore carry the tile's id, rotation and photo.
    data_ = data;
    const QString shown =
        nameLab_->fontMetrics().elidedText(ShownMemberName(data.userName), Qt::ElideRight, kNameWidth);
    nameLab_->setText(shown);
    setWindowTitle(shown);
}

void ExternalWindow::CloseWithoutVideo()
{
    // Cleared before the request so the tile comes back without video. The close that follows
    // finds restoreSent_ set and sends nothing more.
    data_.videoActive = false;
    RequestRestore();
    close();
}

void ExternalWindow::SetNoRestore()
{
    restoreSent_ = true;
}

void ExternalWindow::RequestRestore()
{
    // Stops a second request: closeEvent calls this even after CloseWithoutVideo or the close
    // button has already sent one.
    if (restoreSent_)
        return;
    restoreSent_ = true;
    emit EmitExternalRestoreSignal(data_);
}

void ExternalWindow::on_closeBtn_clicked()
{
    LOG(INFO) << "on_closeBtn_clicked: " << restoreSent_;
    // The request goes out here without closing the window. It stays open until the receiver
    // closes it, and the flag keeps that close from asking again.
    restoreSent_ = true;
    emit EmitExternalRestoreSignal(data_);
}

void ExternalWindow::on_maxBtn_clicked()
{
    on_closeBtn_clicked();
}

void ExternalWindow::on_rotateBtn_clicked()
{
    // Kept in data_, so a later restore hands this rotation back to the tile.
    data_.rotate = NextVideoRotate(data_.rotate);
    emit EmitExternalRotateSignal(data_.userId.toStdString(), data_.rotate);
}

void ExternalWindow::closeEvent(QCloseEvent* event)
{
    LOG(INFO) << "closeEvent: " << restoreSent_;
    // The window manager's close and a right click end here too: they restore the
    // tile as the close button does.
    RequestRestore();
    QWidget::closeEvent(event);
}

ExternalWindow::Region ExternalWindow::RegionAt(const QPoint& pos) const
{
    // Each flag tests a 3 px strip; for a window 500 px wide, x 0-2 is left and x 497-499 is
    // right. Corners are tested before single edges, so a point lying in two strips gets the
    // diagonal region.
    const bool left = pos.x() < kBorder;
    const bool right = pos.x() >= width() - kBorder;
    const bool top = pos.y() < kBorder;
    const bool bottom = pos.y() >= height() - kBorder;
    if (top && left)
        return TopLeft;
    if (bottom && left)
        return BottomLeft;
    if (bottom && right)
        return BottomRight;
    if (top && right)
        return TopRight;
    if (top)
        return Top;
    if (bottom)
        return Bottom;
    if (left)
        return Left;
    if (right)
        return Right;
    return Inside;
}

void ExternalWindow::SetCursorFor(Region region)
{
    switch (region) {
    case Top:
    case Bottom:
        setCursor(Qt::SizeVerCursor);
        break;
    case Left:
    case Right:
        setCursor(Qt::SizeHorCursor);
        break;
    case TopLeft:
    case BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case BottomLeft:
    case TopRight:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case Inside:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

void ExternalWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // close() runs closeEvent, which sends the restore request.
        close();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        // Inside the window, the offset from the frame's top-left corner keeps the same point of
        // the window under the pointer while dragging. On the border, grabbing keeps move events
        // coming after the pointer leaves the window.
        if (region_ == Inside)
            dragOffset_ = event->globalPos() - frameGeometry().topLeft();
        else
            grabMouse();
    }
    QWidget::mousePressEvent(event);
}

void ExternalWindow::mouseMoveEvent(QMouseEvent* event)
{
    // The region is re-read only while no button is held, so the edge chosen at the press stays
    // fixed for the whole drag.
    if (!pressed_) {
        region_ = RegionAt(mapFromGlobal(event->globalPos()));
        SetCursorFor(region_);
    } else if (region_ == Inside) {
        move(event->globalPos() - dragOffset_);
    } else {
        ResizeTo(event->globalPos());
    }
    QWidget::mouseMoveEvent(event);
}

void ExternalWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = false;
        // Only a border press grabbed the mouse, so only then is the grab released and the cursor
        // reset.
        if (region_ != Inside) {
            releaseMouse();
            region_ = Inside;
            SetCursorFor(Inside);
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void ExternalWindow::ResizeTo(const QPoint& globalPos)
{
    // Only the edges named by the region move; the opposite edges stay where they are.
    QRect rect = geometry();
    const int minW = minimumWidth();
    const int minH = minimumHeight();
    const bool movesLeft = region_ == Left || region_ == TopLeft || region_ == BottomLeft;
    const bool movesRight = region_ == Right || region_ == TopRight || region_ == BottomRight;
    const bool movesTop = region_ == Top || region_ == TopLeft || region_ == TopRight;
    const bool movesBottom = region_ == Bottom || region_ == BottomLeft || region_ == BottomRight;
    // Clamped so the width never drops below the minimum: with right at 523 and a minimum of 424,
    // the left edge can go no further right than 100.
    if (movesLeft)
        rect.setLeft(std::min(globalPos.x(), rect.right() + 1 - minW));
    // QRect's right is left + width - 1: with left at 100 and a minimum of 424, the right edge
    // stays at 523 or beyond.
    if (movesRight)
        rect.setRight(std::max(globalPos.x(), rect.left() + minW - 1));
    // The same clamps apply to top and bottom against the minimum height.
    if (movesTop)
        rect.setTop(std::min(globalPos.y(), rect.bottom() + 1 - minH));
    if (movesBottom)
        rect.setBottom(std::max(globalPos.y(), rect.top() + minH - 1));
    setGeometry(rect);
}
