#pragma once

#include "WindowDrag.h"

#include <QDialog>
#include <QMargins>

#include <optional>

class QColor;
class QPushButton;

// The base of the client's frameless dialogs: no window frame, a transparent
// background around the back widget "backWid" that carries the form, a shadow in
// that transparent room, an optional close button and dragging with the mouse.
// Subclasses build their form inside BackWidget() and choose the shadow and the
// buttons that drag. GUI thread only.
class FramelessDialog : public QDialog {
    Q_OBJECT
public:
    // Which mouse buttons start a drag (press) or end it (release).
    enum class DragButtons { None, Left, Any };
    // Where Qt's drop shadow is drawn: by the dialog itself, or by a plain panel
    // kept under the back widget, for a dialog showing a web view or a foreign
    // window (an effect on an ancestor of such a view leaves it blank on screen).
    enum class ShadowOn { Dialog, PanelBehindBackWidget };

protected:
    // Frameless, on a transparent background; no drag until SetDrag.
    explicit FramelessDialog(QWidget* parent = nullptr);

    // Creates the back widget "backWid" (styled background) filling the dialog,
    // inside `margins` (the style's layout margins when none are given): the room
    // the shadow is drawn in. Call once, before anything else of the form.
    QWidget* AddBackWidget(std::optional<QMargins> margins = std::nullopt);
    QWidget* BackWidget() const { return backWid_; }

    // The soft shadow (CustomShadowEffect) of the whole dialog.
    void SetSoftShadow(double blurRadius, double distance, const QColor& color);
    // Qt's drop shadow, centred (no offset).
    void SetDropShadow(double blurRadius, const QColor& color, ShadowOn on = ShadowOn::Dialog);

    // A flat button "closeBtn" with the given icon, for the subclass's close row;
    // the subclass gives it its meaning (usually a slot on_closeBtn_clicked).
    static QPushButton* MakeCloseButton(const QString& iconPath, QWidget* parent);

    // A press of `starts` stores the cursor's offset and starts a drag; moves
    // follow the cursor while dragging; a release of `ends` ends it.
    void SetDrag(DragButtons starts, DragButtons ends);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool Matches(DragButtons buttons, Qt::MouseButton button);

    QWidget* backWid_ = nullptr;
    QWidget* shadowPanel_ = nullptr;
    DragButtons dragStarts_ = DragButtons::None;
    DragButtons dragEnds_ = DragButtons::Any;
    WindowDrag drag_;
};
