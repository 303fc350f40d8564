#pragma once

#include "TransportVideoData.h"
#include "VideoRotate.h"

#include <QPoint>
#include <QWidget>

#include <string>

class QLabel;
class QPushButton;

// A participant's video popped out of its tile into a window of its own: frameless,
// on top, moved by dragging inside and resized by dragging its 3 px border; a
// right click closes it. The classroom window starts the participant's view in
// GetRenderWid() (a native window). However the window ends (its close button,
// the window manager, a right click, CloseWithoutVideo) it asks once, through
// EmitExternalRestoreSignal, for the video to go back to a tile, unless
// SetNoRestore came first. Deleted when closed. GUI thread only.
class ExternalWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExternalWindow(QWidget* parent = nullptr);

    // Takes the tile's data; the name (cut past kMaxNameChars, ShownMemberName)
    // shows elided at the right to 308 px, also as the window title.
    void SetVideoData(const TransportVideoData& data);
    // Marks the video as off, asks for the restore and closes.
    void CloseWithoutVideo();
    // No restore request from now on (the classroom window closes the window itself).
    void SetNoRestore();

    QWidget* GetRenderWid() const { return renderWid_; }
    TransportVideoData VideoData() const { return data_; }

signals:
    void EmitExternalRotateSignal(std::string user_id, VideoRotate rotate);
    void EmitExternalRestoreSignal(TransportVideoData data);

public slots:
    void on_closeBtn_clicked();
    void on_maxBtn_clicked();
    void on_rotateBtn_clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Where a point (window coordinates) lies: 0 top, 1 bottom, 2 left, 3 right,
    // 4 top-left, 5 bottom-left, 6 bottom-right, 7 top-right, 8 inside.
    enum Region { Top = 0, Bottom, Left, Right, TopLeft, BottomLeft, BottomRight, TopRight, Inside };

    void BuildForm();
    Region RegionAt(const QPoint& pos) const;
    void SetCursorFor(Region region);
    void ResizeTo(const QPoint& globalPos);
    void RequestRestore();

    TransportVideoData data_;
    bool pressed_ = false;
    Region region_ = Inside;
    QPoint dragOffset_;
    bool restoreSent_ = false;

    QWidget* topWid_ = nullptr;
    QLabel* nameLab_ = nullptr;
    QPushButton* rotateBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    QWidget* renderWid_ = nullptr;
};
