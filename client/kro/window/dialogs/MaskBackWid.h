#pragma once

#include <QPointer>
#include <QWidget>

class GifLoadingWid;
class QLabel;
class QPushButton;

// The translucent overlay laid over the classroom window (its own frameless
// top-level window, deleted when closed) while something loads or uploads. What it
// shows depends on its mode:
//   0 the light backdrop only; 1 the darker backdrop with the start, close and
//   minimise buttons; 2 "正在上传作业", 3 "正在加载图片" and 4 "正在上传课件 ..."
//   with the progress label; 5 the loading animation.
// The owner sets the mode, gives it a geometry and shows it. GUI thread only.
class MaskBackWid : public QWidget {
    Q_OBJECT
public:
    explicit MaskBackWid(QWidget* parent = nullptr);

    // Hides every child, stores the mode and sets its backdrop and label text; a
    // mode outside 0-5 only hides and stores. The children of the mode appear on
    // the next show.
    void SetMaskType(int mode);
    // Shows the upload progress (sent of total, in whole percent) in modes 2, 3 and
    // 4; mode 2 never shows 100 (the upload is done only when its answer arrives).
    // A total of 0 shows 0. Returns the mode.
    int SetProgress(int sent, int total);

    int MaskType() const { return mode_; }

signals:
    void EmitStartSignal();  // the start button was clicked
    void EmitMinMain();      // the minimise button was clicked
    void EmitCloseMain();    // the close button was clicked (the minimise button is disabled first)

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildForm();
    void HideChildren();
    // Places the current mode's children; shows them too when `show`.
    void PlaceChildren(bool show, bool resizing);

    QWidget* backWid_ = nullptr;
    QPointer<QPushButton> startLiveBtn_;
    QPointer<QPushButton> closeBtn_;
    QPointer<QPushButton> minBtn_;
    QPointer<QLabel> progressLab_;
    QPointer<GifLoadingWid> loading_;
    int mode_ = 0;
};
