/*
 * Manages the classroom's row of video tiles and the windows that a tile's video can pop out into,
 * and steers the cloud video views that draw into them. The teacher has one permanent tile, built
 * in the constructor; student tiles are appended to the row and deleted by user id. PopOut moves a
 * participant's view from its tile to a new ExternalWindow, and RestoreTile moves it back into a
 * fresh tile. The close functions shut windows either with a restore or without one. A view is
 * stopped before the widget it draws into is deleted, and the participant's own video uses the
 * local preview, not a remote view.
 */
#include "ClassroomVideoStrip.h"

#include "ExternalWindow.h"
#include "VideoRender.h"

#include "KROManager.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

namespace {

constexpr int kTileWidth = 114;
constexpr int kTileHeight = 90;

IVYNCCloud* Cloud()
{
    return GetKROManager()->GetVYNCCloud();
}

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

}  // namespace

// The strip is this object's parent, so this object is deleted along with the strip; the teacher's
// tile starts with its video off.
ClassroomVideoStrip::ClassroomVideoStrip(QWidget* strip, QHBoxLayout* teacherLay, QHBoxLayout* videoLay,
                                         const QString& teacherId, const QString& ownId)
    : QObject(strip),
      strip_(strip),
      videoLay_(videoLay),
      teacherId_(teacherId),
      ownId_(ownId)
{
    QWidget* container = nullptr;
    teacherTile_ = NewTile(&container);
    teacherContainer_ = container;
    teacherContainer_->setObjectName(QStringLiteral("teacherContainer"));
    teacherTile_->SetIsTeacher(true);
    teacherTile_->SetUserId(teacherId_);
    teacherTile_->SetVideoActive(false);
    ConnectTile(teacherTile_);
    teacherLay->addWidget(teacherContainer_);
}

ClassroomVideoStrip::~ClassroomVideoStrip()
{
    // The loop runs over a copy, and the set is emptied first, so anything a close triggers that
    // reads or edits externalWindows_ finds it empty; SetNoRestore keeps the windows from asking
    // for their tiles back.
    const QSet<ExternalWindow*> windows = externalWindows_;
    externalWindows_.clear();
    for (ExternalWindow* window : windows) {
        window->SetNoRestore();
        window->close();
    }
}

VYNCView ClassroomVideoStrip::ViewOf(QWidget* widget)
{
    // winId gives the native handle the cloud draws into and makes the widget native if it was
    // not; a null widget gives view 0.
    return widget != nullptr ? static_cast<VYNCView>(widget->winId()) : 0;
}

void ClassroomVideoStrip::StartRemoteView(const QString& userId, QWidget* view)
{
    const std::string user = Utf8(userId);
    IVYNCCloud* cloud = Cloud();
    cloud->setRemoteViewFillMode(user.c_str(), 0);
    cloud->startRemoteView(user.c_str(), ViewOf(view));
}

// The tile sits in a fixed 114 x 90 container parented to the strip; the layout holds the
// container, and DeleteStudentTile deletes the container, which takes the tile with it.
VideoRender* ClassroomVideoStrip::NewTile(QWidget** container)
{
    *container = new QWidget(strip_);
    (*container)->setFixedSize(kTileWidth, kTileHeight);
    auto* layout = new QVBoxLayout(*container);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tile = new VideoRender(*container);
    layout->addWidget(tile);
    return tile;
}

void ClassroomVideoStrip::ConnectTile(VideoRender* tile)
{
    // Each tile's rotate and pop-out requests are passed on as this object's RotateRequested and
    // PopOutRequested.
    connect(tile, &VideoRender::EmitRotateSignal, this, &ClassroomVideoStrip::RotateRequested);
    connect(tile, &VideoRender::EmitExternalWindow, this, &ClassroomVideoStrip::PopOutRequested);
}

VideoRender* ClassroomVideoStrip::AppendStudentTile(const QString& userId, const QString& name, bool videoOn,
                                                    bool isTeacher)
{
    QWidget* container = nullptr;
    VideoRender* tile = NewTile(&container);
    tile->SetIsTeacher(isTeacher);
    tile->SetUserId(userId);
    tile->SetUserName(name);
    tile->SetVideoActive(videoOn);
    tile->SetIsSelf(userId == ownId_);
    videoLay_->addWidget(container);
    // Tiles are kept in row order, and nothing checks for an existing tile of the same user; with
    // duplicates, StudentTileOf and DeleteStudentTile act on the earliest one.
    studentTiles_.push_back(Tile{container, tile});
    ConnectTile(tile);
    return tile;
}

VideoRender* ClassroomVideoStrip::StudentTileOf(const QString& userId) const
{
    for (const Tile& tile : studentTiles_) {
        if (tile.render->UserId() == userId)
            return tile.render;
    }
    return nullptr;
}

VideoRender* ClassroomVideoStrip::TileOf(const QString& userId) const
{
    // The teacher's id is matched first, so it never resolves to a student tile; the result is
    // null when no student matches.
    if (userId == teacherId_)
        return teacherTile_.data();
    return StudentTileOf(userId);
}

std::vector<VideoRender*> ClassroomVideoStrip::StudentTiles() const
{
    std::vector<VideoRender*> tiles;
    for (const Tile& tile : studentTiles_)
        tiles.push_back(tile.render);
    return tiles;
}

void ClassroomVideoStrip::AddTile(const QString& userId, const QString& name, const QString& photo, bool videoOn,
                                  bool isSelf, bool isTeacher)
{
    VideoRender* tile = AppendStudentTile(userId, name, videoOn, isTeacher);
    // The caller's isSelf replaces the self flag that AppendStudentTile derived from ownId_.
    tile->SetIsSelf(isSelf);
    tile->SetPhotoUrl(photo);
    if (videoOn)
        StartRemoteView(userId, tile->GetRenderWid());
}

void ClassroomVideoStrip::DeleteStudentTile(const QString& userId)
{
    for (auto it = studentTiles_.begin(); it != studentTiles_.end(); ++it) {
        if (it->render->UserId() == userId) {
            delete it->container;
            studentTiles_.erase(it);
            return;
        }
    }
}

ExternalWindow* ClassroomVideoStrip::PopOut(const TransportVideoData& data)
{
    // The window has no parent; it stays in externalWindows_ until it is closed through this
    // object.
    auto* window = new ExternalWindow();
    connect(window, &ExternalWindow::EmitExternalRotateSignal, this, &ClassroomVideoStrip::RotateRequested);
    window->SetVideoData(data);
    window->show();
    externalWindows_.insert(window);

    IVYNCCloud* cloud = Cloud();
    const std::string user = Utf8(data.userId);
    // There are three cases. Another student's remote view and the own local preview both move
    // from a deleted tile to the window. The teacher's tile is only hidden, because it is
    // permanent.
    if (data.userId != teacherId_) {
        // The view stops before the tile it draws into goes.
        if (data.userId != ownId_) {
            cloud->stopRemoteView(user.c_str());
            DeleteStudentTile(data.userId);
            StartRemoteView(data.userId, window->GetRenderWid());
        } else {
            cloud->stopLocalPreview();
            DeleteStudentTile(data.userId);
            cloud->setLocalViewFillMode(0);
            cloud->startLocalPreview(ViewOf(window->GetRenderWid()));
        }
    } else {
        if (teacherContainer_)
            teacherContainer_->hide();
        cloud->stopRemoteView(user.c_str());
        StartRemoteView(teacherId_, window->GetRenderWid());
    }
    // Example: popping out the teacher while no student tiles exist leaves nothing visible, so the
    // strip hides; RestoreTile shows it again.
    if (teacherContainer_ && teacherContainer_->isHidden() && studentTiles_.empty())
        strip_->hide();
    return window;
}

void ClassroomVideoStrip::ClosePopOut(ExternalWindow* from)
{
    // Windows that PopOut did not make, or that were already closed through here, are ignored.
    if (from != nullptr && externalWindows_.contains(from)) {
        externalWindows_.remove(from);
        from->SetNoRestore();
        from->close();
    }
}

void ClassroomVideoStrip::RestoreTile(const TransportVideoData& data)
{
    strip_->show();
    IVYNCCloud* cloud = Cloud();
    const std::string user = Utf8(data.userId);
    if (data.userId == teacherId_) {
        // When the teacher's tile no longer exists, nothing is restored, although the strip has
        // already been shown.
        if (!teacherTile_)
            return;
        teacherTile_->SetIsTeacher(true);
        teacherTile_->SetVideoActive(data.videoActive);
        teacherContainer_->show();
        // The teacher's view is always stopped, and it is started on the tile again only when the
        // returned data says the video is on.
        cloud->stopRemoteView(user.c_str());
        if (data.videoActive)
            StartRemoteView(teacherId_, teacherTile_->GetRenderWid());
        return;
    }
    // A returning student gets a new tile at the end of the row, not in its earlier place, with
    // the photo carried in the data.
    VideoRender* tile = AppendStudentTile(data.userId, data.userName, data.videoActive, false);
    tile->SetPhoto(data.photo);
    if (data.userId != ownId_) {
        cloud->stopRemoteView(user.c_str());
        if (data.videoActive)
            StartRemoteView(data.userId, tile->GetRenderWid());
    } else {
        cloud->stopLocalPreview();
        if (data.videoActive)
            cloud->startLocalPreview(ViewOf(tile->GetRenderWid()));
    }
}

void ClassroomVideoStrip::CloseExternalWindowOf(const QString& userId)
{
    for (ExternalWindow* window : externalWindows_) {
        if (window->VideoData().userId == userId) {
            // The loop returns right after the removal, so it never advances over the changed set.
            externalWindows_.remove(window);
            // Its restore request reaches the one who popped it out (the
            // classroom window's RestoreExternalWindow) before this returns.
            window->CloseWithoutVideo();
            return;
        }
    }
}

void ClassroomVideoStrip::RemoveMember(const QString& userId)
{
    // The teacher's tile and view stay whatever the group says: the teacher's video
    // comes and goes with the room's own notices, and a group's quit notice may
    // arrive after the teacher is back in the room and drawing again.
    if (userId == teacherId_)
        return;
    // The member's view stops before its tile or window goes.
    Cloud()->stopRemoteView(Utf8(userId).c_str());
    DeleteStudentTile(userId);
    for (ExternalWindow* window : externalWindows_) {
        if (window->VideoData().userId == userId) {
            externalWindows_.remove(window);
            window->SetNoRestore();
            window->close();
            return;
        }
    }
}

void ClassroomVideoStrip::StopAndCloseAll()
{
    IVYNCCloud* cloud = Cloud();
    // Every view this object started is stopped: the own preview, the teacher's view, each student
    // tile's view except the own one, and each popped-out window's view; the windows close without
    // a restore.
    cloud->stopLocalPreview();
    if (teacherTile_)
        cloud->stopRemoteView(Utf8(teacherId_).c_str());
    for (const Tile& tile : studentTiles_) {
        if (tile.render->UserId() != ownId_)
            cloud->stopRemoteView(Utf8(tile.render->UserId()).c_str());
    }
    const QSet<ExternalWindow*> windows = externalWindows_;
    externalWindows_.clear();
    for (ExternalWindow* window : windows) {
        const QString user = window->VideoData().userId;
        if (user != ownId_)
            cloud->stopRemoteView(Utf8(user).c_str());
        window->SetNoRestore();
        window->close();
    }
}

void ClassroomVideoStrip::StopOwnCamera()
{
    IVYNCCloud* cloud = Cloud();
    cloud->muteLocalVideo(true);
    cloud->stopLocalPreview();
    if (VideoRender* own = StudentTileOf(ownId_))
        own->SetVideoActive(false);
    // Its restore request brings the own tile back, without video.
    CloseExternalWindowOf(ownId_);
}
