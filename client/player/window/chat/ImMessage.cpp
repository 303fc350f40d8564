#include "ImMessage.h"

#include "OutsideText.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const char kStyleSheet[] = "#ImMessage{background-color:white;}"
                           "#userName{font-size:13px;color:rgba(51,51,51,1);}"
                           "#timeLab{font-size:12px;color:rgba(153,153,153,1);}";

const char kBubbleStyle[] = "#msgContent{background-color:white;border:1px solid rgba(230,230,230,1);border-radius:8px;"
                            "font-size:12px;color:rgba(51,51,51,1);}";

const char kOwnBubbleStyle[] =
    "#msgContent{background-color:rgba(29,169,162,1);border-radius:8px;border:1px solid rgba(230,230,230,1);"
    "font:12px \"MicroSoft YaHei\";color:white;}";

}  // namespace

ImMessage::ImMessage(QWidget* parent) : QWidget(parent)
{
    BuildForm();
    msgContent_->setFixedHeight(5);
    connect(msgContent_, &QTextEdit::textChanged, this, &ImMessage::textAreaChanged);
}

void ImMessage::BuildForm()
{
    setObjectName(QStringLiteral("ImMessage"));
    resize(213, 108);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromUtf8(kStyleSheet));

    // One layout level only: the bubble's height change must reach the item's
    // size hint at once, not after a posted relayout of an inner widget.
    auto* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("backWid"));
    column->setSpacing(17);
    column->setContentsMargins(13, 0, 53, 0);

    auto* messageTop = new QHBoxLayout();
    messageTop->setObjectName(QStringLiteral("messageTop"));
    userName_ = new QLabel(QStringLiteral("用户名"), this);
    userName_->setObjectName(QStringLiteral("userName"));
    userName_->setTextFormat(Qt::PlainText);
    userName_->setWordWrap(true);
    messageTop->addWidget(userName_);
    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("logo"));
    logo_->setMaximumSize(26, 16);
    logo_->setScaledContents(true);
    logo_->setPixmap(QPixmap(QStringLiteral(":/Classvue/Resources/slices/teacher_id.png")));
    messageTop->addWidget(logo_);
    auto* timeRow = new QHBoxLayout();
    timeRow->setContentsMargins(10, 0, 0, 0);
    timeLab_ = new QLabel(QStringLiteral("00-00 00:00"), this);
    timeLab_->setObjectName(QStringLiteral("timeLab"));
    timeLab_->setTextFormat(Qt::PlainText);
    timeRow->addWidget(timeLab_);
    messageTop->addLayout(timeRow);
    messageTop->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(messageTop);

    auto* messageContent = new QGridLayout();
    messageContent_ = messageContent;
    messageContent->setObjectName(QStringLiteral("messageContent"));
    msgContent_ = new QTextEdit(this);
    msgContent_->setObjectName(QStringLiteral("msgContent"));
    msgContent_->setReadOnly(true);
    msgContent_->setAcceptRichText(false);
    msgContent_->setFrameShape(QFrame::StyledPanel);
    msgContent_->setContextMenuPolicy(Qt::NoContextMenu);
    msgContent_->setMaximumWidth(182);
    msgContent_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    msgContent_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    msgContent_->setStyleSheet(QString::fromUtf8(kBubbleStyle));
    messageContent->addWidget(msgContent_, 0, 0);
    messageContent->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    messageContent->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    column->addLayout(messageContent);
}

void ImMessage::textAreaChanged()
{
    msgContent_->setFixedHeight(static_cast<int>(msgContent_->document()->size().height() + 5));
    // The bubble sits in a grid inside the column; both keep their size hints
    // cached until a posted relayout, but the holder reads the item's size hint
    // straight after SetMessage.
    messageContent_->invalidate();
    layout()->invalidate();
    update();
}

void ImMessage::SetMessage(const std::string& name, const int& time, const std::string& text, bool teacher, bool own)
{
    if (own)
        msgContent_->setStyleSheet(QString::fromUtf8(kOwnBubbleStyle));
    userName_->setText(ShownMemberName(QString::fromStdString(name)));
    timeLab_->setText(QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("MM-dd hh:mm")));
    message_ = ShownChatText(QString::fromStdString(text));
    {
        // The height is fitted once below, not on the document's change as well.
        const QSignalBlocker blocker(msgContent_);
        // Plain text: markup from the chat room is shown as typed.
        msgContent_->insertPlainText(message_);
    }
    // Also for an empty text, which changes nothing in the document: the bubble
    // takes the empty document's height.
    textAreaChanged();
    logo_->setVisible(teacher);
}
