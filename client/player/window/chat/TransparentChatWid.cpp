/*
 * Builds the full-screen chat overlay and keeps its bubble list at the newest line.
 * BoundedChatList does the appending, trimming and scrolling of msgList_, and a hidden return
 * button sits over the list. OnScrollValue shows that button whenever the view is above the
 * bottom. AddMessage and FollowBottom take the button's visibility to mean the student scrolled
 * up, and then leave the view where it is.
 */
#include "TransparentChatWid.h"

#include "BoundedChatList.h"
#include "ChatReturnBottomBtn.h"
#include "CustomWheelListWidget.h"
#include "FullImMessage.h"
#include "OutsideText.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The selectors match the object names set in BuildForm, so renaming a widget there drops its
// styling; the list's items stay transparent even when hovered or selected.
const char kStyleSheet[] =
    "#TransparentChatWidClass,#backWid,#msgList{background-color:rgba(0,0,0,0.2);}"
    "#msgList{border:none;}"
    "#msgList::item,#msgList::item:hover,#msgList::item:selected{background:transparent;color:white;}"
    "QScrollBar:vertical{width:7px;background:white;margin:0;}"
    "QScrollBar::handle:vertical{background:rgba(128,128,128,1);border-radius:3px;min-height:20px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:white;}";

// Set on highlighted bubbles only; it styles whatever widget in that bubble is named msgContent.
const char kHighlightStyle[] =
    "#msgContent{background-color:rgba(29,169,162,0.5);border-radius:4px;font:13px \"MicroSoft Yahei\";"
    "padding:5px 6px 8px 9px;color:white;}";

constexpr int kButtonWidth = 78;
constexpr int kButtonHeight = 28;

}  // namespace

TransparentChatWid::TransparentChatWid(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    BuildForm();
    rows_ = new BoundedChatList(msgList_, BoundedChatList::kMaxRows, this);

    returnBtn_ = new ChatReturnBottomBtn(backWid_);
    returnBtn_->setObjectName(QStringLiteral("returnBottomBtn"));
    // Hidden at start, which AddMessage takes to mean the view follows each new bubble.
    returnBtn_->hide();
    connect(returnBtn_.data(), &ChatReturnBottomBtn::clicked, this, [this] {
        rows_->ScrollToBottom();
        HideReturnButton();
    });
    connect(msgList_, &CustomWheelListWidget::ValueChange, this, &TransparentChatWid::OnScrollValue);
}

TransparentChatWid::~TransparentChatWid()
{
    // This body runs before Qt deletes the children, so rows_ and the button still exist for
    // Clear. Deleting the button removes it from backWid_'s children, so it is not deleted a
    // second time.
    Clear();
    delete returnBtn_.data();
}

void TransparentChatWid::BuildForm()
{
    setObjectName(QStringLiteral("TransparentChatWidClass"));
    setMinimumSize(278, 350);
    resize(278, 350);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromUtf8(kStyleSheet));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(3, 3, 3, 3);
    backWid_ = new QWidget(this);
    backWid_->setObjectName(QStringLiteral("backWid"));
    backWid_->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(backWid_);
    auto* column = new QVBoxLayout(backWid_);
    column->setContentsMargins(0, 0, 0, 0);
    msgList_ = new CustomWheelListWidget(backWid_);
    msgList_->setObjectName(QStringLiteral("msgList"));
    msgList_->setFrameShape(QFrame::NoFrame);
    msgList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    msgList_->setSpacing(4);
    column->addWidget(msgList_);
}

void TransparentChatWid::OnScrollValue(int value)
{
    // Any position above the scroll bar's maximum counts as scrolled up. The button is placed in
    // the list's bottom-right corner: a list 270 wide and 340 high puts its top-left at (192,
    // 312).
    if (value < msgList_->verticalScrollBar()->maximum()) {
        returnBtn_->move(msgList_->width() - kButtonWidth, msgList_->height() - kButtonHeight);
        returnBtn_->show();
        returnBtn_->raise();
    } else {
        returnBtn_->hide();
    }
}

void TransparentChatWid::AddMessage(const std::string& name, const std::string& text, bool highlighted)
{
    const QString line = QStringLiteral("%1: %2").arg(ShownMemberName(QString::fromStdString(name)),
                                                      ShownChatText(QString::fromStdString(text)));
    auto* bubble = new FullImMessage(backWid_);
    // Shown once so that the style sheet's font is in place when the width is taken.
    bubble->show();
    bubble->SetText(line);
    bubble->hide();
    if (highlighted)
        bubble->setStyleSheet(QString::fromUtf8(kHighlightStyle));
    rows_->Append(bubble);
    if (returnBtn_->isHidden())
        rows_->ScrollToBottomSoon();
}

void TransparentChatWid::ScrollToBottom()
{
    rows_->ScrollToBottom();
}

void TransparentChatWid::HideReturnButton()
{
    returnBtn_->hide();
}

void TransparentChatWid::FollowBottom()
{
    if (returnBtn_->isHidden())
        rows_->ScrollToBottom();
}

void TransparentChatWid::Clear()
{
    rows_->Clear();
    returnBtn_->hide();
}
