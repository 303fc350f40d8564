#include "FullImMessage.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>

namespace {

constexpr int kMaxWidth = 250;
constexpr int kLeftMargin = 14;
constexpr int kPadding = 23;

const char kStyleSheet[] =
    "#msgContent{background-color:rgba(0,0,0,0.5);border-radius:4px;border:none;font-size:13px;color:white;"
    "padding:5px 6px 8px 9px;}";

}  // namespace

FullImMessage::FullImMessage(QWidget* parent) : QWidget(parent)
{
    BuildForm();
    adjustSize();
}

void FullImMessage::BuildForm()
{
    setObjectName(QStringLiteral("FullImMessage"));
    resize(250, 30);
    // Room for the widest label beside its margin; a bubble only 250 px wide would
    // cut the last 14 px of every wrapped line.
    setMaximumWidth(kMaxWidth + kLeftMargin);
    setStyleSheet(QString::fromUtf8(kStyleSheet));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(kLeftMargin, 0, 0, 0);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    msgContent_ = new QLabel(this);
    msgContent_->setObjectName(QStringLiteral("msgContent"));
    msgContent_->setTextFormat(Qt::PlainText);
    msgContent_->setMinimumWidth(kMaxWidth);
    msgContent_->setMaximumWidth(kMaxWidth);
    msgContent_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    msgContent_->setWordWrap(true);
    grid->addWidget(msgContent_, 0, 0);
}

void FullImMessage::SetText(const QString& text)
{
    text_ = text;
    msgContent_->setText(text);
    // The style sheet's font applies once the label is polished.
    msgContent_->ensurePolished();
    const int width = msgContent_->fontMetrics().horizontalAdvance(text);
    msgContent_->setFixedWidth(qMin(width + kPadding, kMaxWidth));
    msgContent_->setScaledContents(true);
}
