#pragma once

// The classroom window's video strip: the teacher's tile, one tile per student
// (the student's own included) and the tiles popped out into windows of their
// own, with the audio/video views that draw into them. The window decides when a
// tile comes or goes; the strip creates, moves and deletes the widgets and starts
// and stops the views. The tiles' and pop-out windows' rotate and pop-out requests
// come out as the strip's signals; a pop-out window's restore request goes to
// whoever popped it out, who hands it back through RestoreTile and ClosePopOut.
// GUI thread only.

#include "TransportVideoData.h"
#include "VideoRotate.h"

#include "IVYNCCloud.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <string>
#include <vector>

class ExternalWindow;
class QHBoxLayout;
class QWidget;
class VideoRender;

class ClassroomVideoStrip : public QObject {
    Q_OBJECT

public:
    // Student tiles (the student's own included) the strip is made for: one row of
    // 114 px tiles, 2 px apart, beside the teacher's spans a 1920 px wide screen
    // with 15. A member list from outside may name far more students.
    static constexpr int kMaxStudentTiles = 15;

    // strip: the strip widget (RenderWid) with its teacher and student layouts.
    ClassroomVideoStrip(QWidget* strip, QHBoxLayout* teacherLay, QHBoxLayout* videoLay, const QString& teacherId,
                        const QString& ownId);
    // Closes the pop-out windows left, without restoring them.
    ~ClassroomVideoStrip() override;

    VideoRender* TeacherTile() const { return teacherTile_.data(); }
    // The teacher tile for the teacher's id, else the first student tile of the id.
    VideoRender* TileOf(const QString& userId) const;
    VideoRender* StudentTileOf(const QString& userId) const;
    std::vector<VideoRender*> StudentTiles() const;

    // A student tile at the end of the strip; its remote view starts when videoOn.
    void AddTile(const QString& userId, const QString& name, const QString& photo, bool videoOn, bool isSelf,
                 bool isTeacher);
    // Moves a tile with video into a window of its own, which it returns; a
    // student's tile leaves the strip, the teacher's is hidden. The strip hides
    // when nothing is left in it. The caller connects the window's restore request.
    ExternalWindow* PopOut(const TransportVideoData& data);
    // A pop-out window asks to come back: the strip shows again with the tile, and
    // the window `from` (when it is one of the strip's) closes without asking again.
    void RestoreTile(const TransportVideoData& data);
    void ClosePopOut(ExternalWindow* from);
    // Closes the user's pop-out window with its video off; its tile comes back
    // before this returns.
    void CloseExternalWindowOf(const QString& userId);
    // A student left: its tile goes and its pop-out window closes without a tile.
    // The teacher's tile, view and pop-out window are left as they are.
    void RemoveMember(const QString& userId);
    // Stops every view of the strip and its pop-out windows, then closes those
    // windows without restoring them.
    void StopAndCloseAll();
    // Turns the student's own camera off: the local video is muted and its preview
    // stopped, the own tile shows no video and its pop-out window closes.
    void StopOwnCamera();

    // Starts userId's remote view in view (fill mode 0 first).
    static void StartRemoteView(const QString& userId, QWidget* view);
    static VYNCView ViewOf(QWidget* widget);

signals:
    // A tile or pop-out window asks to rotate user_id's video.
    void RotateRequested(std::string user_id, VideoRotate rotate);
    // A tile asks to pop out into a window of its own.
    void PopOutRequested(TransportVideoData data);

private:
    struct Tile {
        QWidget* container = nullptr;
        VideoRender* render = nullptr;
    };

    VideoRender* NewTile(QWidget** container);
    void ConnectTile(VideoRender* tile);
    // A student tile at the end of the strip, not yet drawing.
    VideoRender* AppendStudentTile(const QString& userId, const QString& name, bool videoOn, bool isTeacher);
    void DeleteStudentTile(const QString& userId);

    QWidget* strip_;
    QHBoxLayout* videoLay_;
    QString teacherId_;
    QString ownId_;
    QPointer<QWidget> teacherContainer_;
    QPointer<VideoRender> teacherTile_;
    std::vector<Tile> studentTiles_;
    QSet<ExternalWindow*> externalWindows_;
};
