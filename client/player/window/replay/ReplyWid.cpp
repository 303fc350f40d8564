/*
 * One row of the segment list: a number, a duration, a live badge and a logo. Selection shows
 * through the colours and through which of the badge and the logo is visible. SetInfo fills the
 * labels and stores the url. A press sends the number and the url to the target object by method
 * name in a queued call, so the target needs an invokable RecvReplyInfoByReplyWid(QString,
 * std::string), and a renamed method fails only at run time.
 */
#include "ReplyWid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPixmap>
#include <QSpacerItem>

namespace {

const char kStyleSheet[] = "#ReplyWid,#backWid{background-color:rgba(80,80,80,1);border-radius:2px;}"
                           "QLabel{font-family:\"Microsoft YaHei\";}"
                           "#numLab{font-size:14px;font-weight:bold;}"
                           "#timeLab{font-size:12px;}"
                           "#higherLogo{font-size:12px;color:rgba(243,151,0,1);}";

const char kSelectedColour[] = "rgba(243,151,0,1)";

}  // namespace

ReplyWid::ReplyWid(QObject* target, QWidget* parent) : QWidget(parent), target_(target)
{
    // The url travels to the player window through a queued call.
    qRegisterMetaType<std::string>("std::string");
    BuildForm();
}

void ReplyWid::BuildForm()
{
    setObjectName(QStringLiteral("ReplyWid"));
    resize(152, 37);
    // The fixed width of 152 matches the popup's 152 px width.
    setFixedWidth(152);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromUtf8(kStyleSheet));

    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backWid = new QWidget(this);
    backWid->setObjectName(QStringLiteral("backWid"));
    backWid->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(backWid);

    auto* row = new QHBoxLayout(backWid);
    row->setContentsMargins(10, 7, 12, 9);
    auto* texts = new QHBoxLayout();
    texts->setSpacing(6);
    numLab_ = new QLabel(backWid);
    numLab_->setObjectName(QStringLiteral("numLab"));
    numLab_->setTextFormat(Qt::PlainText);
    texts->addWidget(numLab_);
    timeLab_ = new QLabel(backWid);
    timeLab_->setObjectName(QStringLiteral("timeLab"));
    timeLab_->setTextFormat(Qt::PlainText);
    texts->addWidget(timeLab_);
    row->addLayout(texts);
    // The expanding spacer pushes the badge and the logo to the right edge.
    row->addItem(new QSpacerItem(56, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    higherLogo_ = new QLabel(QStringLiteral("正在直播"), backWid);
    higherLogo_->setObjectName(QStringLiteral("higherLogo"));
    row->addWidget(higherLogo_);
    label_ = new QLabel(backWid);
    label_->setObjectName(QStringLiteral("label"));
    label_->setFixedSize(14, 14);
    label_->setScaledContents(true);
    label_->setPixmap(QPixmap(QStringLiteral(":/Classvue/Resources/slices/reply_list_logo.png")));
    row->addWidget(label_);
}

void ReplyWid::SetInfo(const QString& number, const QString& duration, const std::string& url, bool selected)
{
    numLab_->setText(number);
    timeLab_->setText(duration);
    url_ = url;
    SetSelected(selected);
}

void ReplyWid::SetSelected(bool selected)
{
    selected_ = selected;
    // A selected row is orange in both labels; an unselected one has a white number and a grey
    // duration.
    const QString number = selected ? QLatin1String(kSelectedColour) : QStringLiteral("rgba(255,255,255,1)");
    const QString duration = selected ? QLatin1String(kSelectedColour) : QStringLiteral("rgba(204,204,204,1)");
    // The widget's stylesheet sets only fonts for labels, so their colour comes from these
    // per-label sheets.
    numLab_->setStyleSheet(QStringLiteral("color:%1;").arg(number));
    timeLab_->setStyleSheet(QStringLiteral("color:%1;").arg(duration));
    // Exactly one of the badge and the logo shows at a time.
    higherLogo_->setVisible(selected);
    label_->setVisible(!selected);
}

QString ReplyWid::Number() const
{
    // The number is read back from the label, so it is exactly the text given to SetInfo, such as
    // "01".
    return numLab_->text();
}

void ReplyWid::mousePressEvent(QMouseEvent* event)
{
    // Also for the segment already on show: the player decides what to do.
    if (target_)
        QMetaObject::invokeMethod(target_.data(), "RecvReplyInfoByReplyWid", Qt::QueuedConnection,
                                  Q_ARG(QString, numLab_->text()), Q_ARG(std::string, url_));
    // The base handler still runs after the call is queued.
    QWidget::mousePressEvent(event);
}
