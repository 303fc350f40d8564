/*
 * Builds one chat bubble: a row with the time and the sender's name above a read-only text edit
 * without scroll bars. SetRecvMessage and SetSendMessage each stamp the current time, set the name
 * and the colours, and add the text through AppendPlainText. Every change of the text fires
 * textAreaChanged, which fixes the edit's height to its laid-out content so that the bubble grows
 * downwards.
 */
#include "KroImMessage.h"

#include "OutsideText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTime>
#include <QVBoxLayout>

namespace {

// Example: a shown name of 9 characters becomes its first 5 followed by "..."; a name of 5
// characters or fewer stays whole.
constexpr int kNameChars = 5;

const char kStyleSheet[] =
    "#ImMessageWid{background:rgba(245,245,245,1);border:1px solid rgba(224,224,224,1);border-radius:1px;}"
    "QLabel{font-size:12px;font-family:\"微软雅黑\";color:rgba(51, 51, 51, 1);}"
    "#timeLab{color:rgba(155,155,155,1);}"
    "#msgEdit{font-size:12px;font-family:\"微软雅黑\";color:rgba(51,51,51,1);background:transparent;border:none;}";

const char kRecvTextStyle[] = " font-size:12px; font-family:\"MicroSoft Yahei\"; color:rgba(51, 51, 51, 1);";
const char kSendTextStyle[] = " font-size:12px; font-family:\"MicroSoft Yahei\"; color:rgba(10, 162, 155, 1);";

// This is the time of the call, not of the message, so a bubble shows when it was filled in.
QString Now()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm"));
}

}  // namespace

KroImMessage::KroImMessage(QWidget* parent) : QWidget(parent)
{
    BuildForm();
}

void KroImMessage::BuildForm()
{
    setObjectName(QStringLiteral("ImMessageWid"));
    resize(210, 69);
    setMaximumWidth(210);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString::fromUtf8(kStyleSheet));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    top->setContentsMargins(12, 5, 0, 0);
    timeLab_ = new QLabel(this);
    timeLab_->setObjectName(QStringLiteral("timeLab"));
    timeLab_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(timeLab_);
    usernameLab_ = new QLabel(this);
    usernameLab_->setObjectName(QStringLiteral("usernameLab"));
    usernameLab_->setTextFormat(Qt::PlainText);
    usernameLab_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    usernameLab_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    top->addWidget(usernameLab_);
    layout->addLayout(top);

    msgEdit_ = new QTextEdit(this);
    msgEdit_->setObjectName(QStringLiteral("msgEdit"));
    msgEdit_->setFrameShape(QFrame::NoFrame);
    msgEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    msgEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    msgEdit_->setReadOnly(true);
    msgEdit_->setAcceptRichText(false);
    layout->addWidget(msgEdit_);

    // The connection is made before any text is set, so each append resizes the edit.
    connect(msgEdit_, &QTextEdit::textChanged, this, &KroImMessage::textAreaChanged);
}

void KroImMessage::SetRecvMessage(const QString& senderName, const QString& text)
{
    timeLab_->setText(Now());
    const QString shownName = ShownMemberName(senderName);
    const QString name = shownName.size() > kNameChars ? shownName.left(kNameChars) + QStringLiteral("...") : shownName;
    usernameLab_->setText(name + QStringLiteral("："));
    msgEdit_->setStyleSheet(QString::fromUtf8(kRecvTextStyle));
    AppendPlainText(ShownChatText(text));
}

void KroImMessage::SetSendMessage(const QString& text)
{
    timeLab_->setText(Now());
    msgEdit_->setStyleSheet(QString::fromUtf8(kSendTextStyle));
    usernameLab_->setStyleSheet(QString::fromUtf8(kSendTextStyle));
    usernameLab_->setText(QStringLiteral("我："));
    AppendPlainText(ShownChatText(text));
}

void KroImMessage::AppendPlainText(const QString& text)
{
    // Never through QTextEdit::append, which takes a text that looks like HTML as HTML.
    QTextCursor cursor(msgEdit_->document());
    cursor.movePosition(QTextCursor::End);
    // A new paragraph starts only after existing text, so the first text does not begin with an
    // empty line.
    if (!msgEdit_->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
}

void KroImMessage::textAreaChanged()
{
    // The document lays out at the edit's width: the bubble grows downwards only.
    layout()->activate();
    QTextDocument* document = msgEdit_->document();
    // The layout was activated just before this, so the viewport already has its current width,
    // and the document wraps at that width.
    document->setTextWidth(msgEdit_->viewport()->width());
    // The height is truncated to an integer and gets 10 px of margin: a document 37.8 px high
    // gives a fixed height of 47.
    msgEdit_->setFixedHeight(static_cast<int>(document->size().height()) + 10);
    updateGeometry();
    update();
}
