#pragma once

#include <QListWidget>

class QWheelEvent;

// A list widget that reports every movement of its vertical scroll bar, whoever
// caused it (wheel, dragging the bar, the owner scrolling, rows being added).
// GUI thread only.
class CustomWheelListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit CustomWheelListWidget(QWidget* parent = nullptr);

signals:
    // The vertical scroll position changed to value.
    void ValueChange(int value);
    // Declared for the owners' connections; this widget never emits them.
    void WheelChange();
    void ScrollToBottom();

protected:
    void wheelEvent(QWheelEvent* event) override;
};
