/*
 * Builds and runs a participant's tile: a stacked picture area (page 0 the native drawing widget,
 * page 1 the photo) above a bar with the teacher mark, name and speaking indicator. An event
 * filter on the picture widgets turns each mouse move into OnHover. OnHover places the rotate and
 * pop-out buttons, which are separate tool windows, around the picture's centre and restarts a 2 s
 * hiding timer. A photo URL goes through DownLoadPhoto to the tile's network manager; its finished
 * signal calls ReplyFinished and, when the picture decodes, SetPhoto. VideoData bundles the tile's
 * state for a pop-out window.
 */
#include "VideoRender.h"

#include "HttpGet.h"
#include "OutsidePicture.h"
#include "OutsideText.h"
#include "StreamLocation.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <glog/logging.h>

namespace {

// Pixel width the name label elides to; the whole tile is only 114 px wide.
constexpr int kNameWidth = 65;
// Side of the square photo label; every photo shown is scaled to it.
constexpr int kPhotoSide = 42;
// How long the overlay buttons stay after the last mouse move over the picture.
constexpr int kOverlayMs = 2000;

// The selectors go by the object names given in BuildForm.
const char kStyleSheet[] = "#VideoRender,#headicon_wid_,#bottomWid{background:#333333;}"
                           "#render_wid_{background:#333333;border-radius:4px;}"
                           "QPushButton{border:none;background:transparent;}"
                           "QLabel,QPushButton{font-family:\"Microsoft YaHei\";color:white;}";

// An overlay button: a small frameless window of its own above the tile.
QPushButton* OverlayButton(QWidget* tile, const char* name, const char* icon)
{
    auto* button = new QPushButton(tile);
    button->setObjectName(QString::fromLatin1(name));
    // A window of its own but still parented to the tile, so it is deleted with the tile. It is
    // placed in global coordinates, takes no focus, shows without activating and starts hidden.
    button->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus);
    button->setAttribute(Qt::WA_TranslucentBackground);
    button->setAttribute(Qt::WA_ShowWithoutActivating);
    button->setFlat(true);
    button->setFixedSize(24, 24);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(24, 24));
    button->setStyleSheet(QStringLiteral("border:none;background:transparent;"));
    button->hide();
    return button;
}

}  // namespace

VideoRender::VideoRender(QWidget* parent) : QWidget(parent)
{
    RegisterVideoTileTypes();
    BuildForm();
    // Shared by all of the tile's photo downloads; its finished signal is the only route into
    // ReplyFinished.
    manager_ = new QNetworkAccessManager(this);
    connect(manager_, &QNetworkAccessManager::finished, this, &VideoRender::ReplyFinished);
    // start() in OnHover restarts the interval, so the buttons hide 2 s after the last move.
    hideTimer_ = new QTimer(this);
    hideTimer_->setInterval(kOverlayMs);
    connect(hideTimer_, &QTimer::timeout, this, &VideoRender::HideOverlay);
}

void VideoRender::BuildForm()
{
    setObjectName(QStringLiteral("VideoRender"));
    setFixedWidth(114);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString::fromUtf8(kStyleSheet));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    renderStackedWid_ = new QStackedWidget(this);
    renderStackedWid_->setObjectName(QStringLiteral("render_stacked_wid_"));
    // Created without a parent; addWidget on the stack takes it in as page 0.
    renderWid_ = new QWidget();
    renderWid_->setObjectName(QStringLiteral("render_wid_"));
    renderWid_->setAttribute(Qt::WA_StyledBackground, true);
    // The library draws into this widget's own X window.
    renderWid_->setAttribute(Qt::WA_NativeWindow);
    renderWid_->setAttribute(Qt::WA_DontCreateNativeAncestors);
    renderStackedWid_->addWidget(renderWid_);
    // Becomes page 1, the photo page.
    headiconWid_ = new QWidget();
    headiconWid_->setObjectName(QStringLiteral("headicon_wid_"));
    headiconWid_->setAttribute(Qt::WA_StyledBackground, true);
    auto* headLayout = new QHBoxLayout(headiconWid_);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headiconLab_ = new QLabel(headiconWid_);
    headiconLab_->setObjectName(QStringLiteral("headiconLab"));
    headiconLab_->setFixedSize(kPhotoSide, kPhotoSide);
    headLayout->addWidget(headiconLab_, 0, Qt::AlignCenter);
    renderStackedWid_->addWidget(headiconWid_);
    // Starts on the photo page, matching videoActive_ being false.
    renderStackedWid_->setCurrentIndex(1);
    layout->addWidget(renderStackedWid_);

    bottomWid_ = new QWidget(this);
    bottomWid_->setObjectName(QStringLiteral("bottomWid"));
    bottomWid_->setAttribute(Qt::WA_StyledBackground, true);
    auto* bottom = new QHBoxLayout(bottomWid_);
    bottom->setSpacing(2);
    bottom->setContentsMargins(9, 1, 6, 2);
    teacherLogo_ = new QLabel(bottomWid_);
    teacherLogo_->setObjectName(QStringLiteral("teacherLogo"));
    teacherLogo_->setFixedSize(16, 14);
    teacherLogo_->setPixmap(QPixmap(QStringLiteral(":/kro/Resources/kro/teacher_logo.png")));
    // Hidden until SetIsTeacher(true).
    teacherLogo_->hide();
    bottom->addWidget(teacherLogo_);
    nameLab_ = new QLabel(bottomWid_);
    nameLab_->setObjectName(QStringLiteral("nameLab"));
    nameLab_->setTextFormat(Qt::PlainText);
    nameLab_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    nameLab_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bottom->addWidget(nameLab_);
    volHint_ = new QLabel(bottomWid_);
    volHint_->setObjectName(QStringLiteral("volHint"));
    volHint_->setPixmap(QPixmap(QStringLiteral(":/kro/Resources/kro/vol_hint.png")));
    // Hidden until SetVolumeHint(true).
    volHint_->hide();
    bottom->addWidget(volHint_);
    layout->addWidget(bottomWid_);

    rotateBtn_ = OverlayButton(this, "rotateBtn", ":/kro/Resources/kro/rotate_btn.png");
    maxBtn_ = OverlayButton(this, "maxBtn", ":/kro/Resources/kro/max_btn.png");

    // Mouse moves over any of these widgets reach eventFilter; the name bar is not among them.
    for (QWidget* tracked : {static_cast<QWidget*>(this), static_cast<QWidget*>(renderStackedWid_), renderWid_,
                             headiconWid_, static_cast<QWidget*>(headiconLab_)}) {
        tracked->setMouseTracking(true);
        tracked->installEventFilter(this);
    }

    // Finds rotateBtn and maxBtn by object name and binds them to their on_..._clicked slots.
    QMetaObject::connectSlotsByName(this);
}

void VideoRender::SetUserId(const QString& userId)
{
    userId_ = userId;
}

void VideoRender::SetIsTeacher(bool isTeacher)
{
    isTeacher_ = isTeacher;
    teacherLogo_->setVisible(isTeacher);
    // Replaces any name set earlier; a later SetUserName replaces this one in turn.
    if (isTeacher)
        SetUserName(QStringLiteral("老师"));
}

void VideoRender::SetIsSelf(bool isSelf)
{
    isSelf_ = isSelf;
    if (isSelf)
        SetUserName(QStringLiteral("我"));
}

void VideoRender::SetUserName(const QString& userName)
{
    // Kept as shown: the pop-out window takes the name from the tile.
    userName_ = ShownMemberName(userName);
    // Only the label's text is elided; userName_ keeps the whole shown name.
    nameLab_->setText(nameLab_->fontMetrics().elidedText(userName_, Qt::ElideRight, kNameWidth));
}

void VideoRender::SetVideoActive(bool videoActive)
{
    videoActive_ = videoActive;
    // Page 0 is the native drawing widget, page 1 the photo.
    renderStackedWid_->setCurrentIndex(videoActive ? 0 : 1);
}

void VideoRender::SetPhotoUrl(const QString& url)
{
    photoUrl_ = url;
    // Photo addresses can carry tokens in their query: logged without it.
    LOG(INFO) << "VideoRender photo url: " << playback::LogSafeLocation(url);
    DownLoadPhoto(url);
}

void VideoRender::SetPhoto(const QPixmap& photo)
{
    // photo_ keeps the full-size picture for VideoData; only the label's copy is squeezed to 42 by
    // 42, ignoring the aspect ratio.
    photo_ = photo;
    headiconLab_->setPixmap(photo.scaled(kPhotoSide, kPhotoSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void VideoRender::SetVolumeHint(bool speaking)
{
    volHint_->setVisible(speaking);
}

TransportVideoData VideoRender::VideoData() const
{
    // photoUrl_ is not carried; the pop-out gets the pixmap that is already loaded.
    TransportVideoData data;
    data.isTeacher = isTeacher_;
    data.videoActive = videoActive_;
    data.userName = userName_;
    data.userId = userId_;
    data.rotate = rotate_;
    data.photo = photo_;
    return data;
}

void VideoRender::DownLoadPhoto(QString url)
{
    // Photo addresses come from other participants: only the web's own schemes.
    if (!IsWebUrl(url)) {
        LOG(WARNING) << "VideoRender: photo not fetched, not an http or https URL";
        return;
    }
    // The reply comes back through manager_'s finished signal, not as a result of this call.
    LimitAnswerSize(manager_->get(WebRequest(QUrl(url))));
}

void VideoRender::ReplyFinished(QNetworkReply* reply)
{
    // Qt's error text can quote the whole address, query included: the code alone.
    LOG(INFO) << "VideoRender ReplyFinished code: " << reply->error();
    // Freed whatever the outcome; the tile's manager frees any still running.
    reply->deleteLater();
    if (AnswerFailed(reply))
        return;
    // The body is decoded straight to the 42 px square that the label shows.
    const QPixmap photo = QPixmap::fromImage(
        DecodeOutsidePicture(AnswerBody(reply), QSize(kPhotoSide, kPhotoSide), Qt::IgnoreAspectRatio));
    if (photo.isNull()) {
        LOG(WARNING) << "VideoRender: the photo does not decode; the earlier one stays";
        return;
    }
    SetPhoto(photo);
}

void VideoRender::on_rotateBtn_clicked()
{
    if (!videoActive_) {
        emit EmitExternalWindow(TransportVideoData());
        return;
    }
    // Stored before the emit, so VideoData and a later pop-out carry the same rotation the
    // listener received.
    rotate_ = NextVideoRotate(rotate_);
    emit EmitRotateSignal(userId_.toStdString(), rotate_);
}

void VideoRender::on_maxBtn_clicked()
{
    // Hidden first, because the buttons are separate windows and would otherwise stay on screen
    // above the pop-out.
    HideOverlay();
    emit EmitExternalWindow(VideoData());
}

bool VideoRender::eventFilter(QObject* watched, QEvent* event)
{
    // globalPos is mapped into tile coordinates, because the watched widget may be a child with
    // its own origin.
    if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
        const auto* move = static_cast<QMouseEvent*>(event);
        OnHover(mapFromGlobal(move->globalPos()));
    }
    // The event is never consumed, so the watched widgets still receive their moves.
    return QWidget::eventFilter(watched, event);
}

void VideoRender::OnHover(const QPoint& tilePos)
{
    // Re-read on each move, because layout changes can shift the picture after showEvent.
    RefreshCentre();
    // Outside the picture area the buttons are hidden at once.
    if (!renderStackedWid_->geometry().contains(tilePos)) {
        HideOverlay();
        return;
    }
    hideTimer_->start();
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    // Both 24 px buttons sit 5 px above the centre, rotate 30 px to its left and pop-out 10 px to
    // its right. With the centre at x 56 they span 26-50 and 66-90, 16 px apart.
    rotateBtn_->move(origin + QPoint(centreX_ - 30, centreY_ - 5));
    maxBtn_->move(origin + QPoint(centreX_ + 10, centreY_ - 5));
    rotateBtn_->show();
    maxBtn_->show();
}

void VideoRender::HideOverlay()
{
    // Stopping the timer keeps a pending timeout from firing later; the next hover starts it
    // again.
    hideTimer_->stop();
    rotateBtn_->hide();
    maxBtn_->hide();
}

void VideoRender::RefreshCentre()
{
    // The centre is in tile coordinates; OnHover adds the tile's global origin.
    const QPoint centre = renderStackedWid_->geometry().center();
    centreX_ = static_cast<qint16>(centre.x());
    centreY_ = static_cast<qint16>(centre.y());
}

void VideoRender::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Called after the base handler, so the centre is known before the first hover.
    RefreshCentre();
}

void VideoRender::hideEvent(QHideEvent* event)
{
    // The overlay buttons are windows of their own: they must not outstay the tile.
    HideOverlay();
    QWidget::hideEvent(event);
}
