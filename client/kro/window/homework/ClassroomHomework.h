#pragma once

// The classroom window's homework panel: the list of pictures handed in for the
// lesson, shown and hidden by the homework button, filled from the web service on
// each showing and after each upload, and kept at the right edge of the board
// area below the title bar. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>

class HomeWorkListWid;
class QAbstractButton;
class QWidget;

class ClassroomHomework : public QObject {
    Q_OBJECT

public:
    // window: the classroom window, the list's parent, whose height the list
    // follows; button: the homework button, whose icon shows whether the list is
    // up; area: the board area whose right edge the list keeps to.
    ClassroomHomework(const QString& scheduleId, const QString& uid, QWidget* window, QAbstractButton* button,
                      QWidget* area);

    HomeWorkListWid* List() const { return list_.data(); }
    // The homework button: hides the list, shows it as it is while an upload
    // runs, else fetches it again and shows it.
    void Toggle();
    // Fetches the pictures again (blocking, in a nested event loop) and shows the list.
    void Refresh();
    void Hide();

private:
    void Place();

    QString scheduleId_;
    QString uid_;
    QWidget* window_;
    QAbstractButton* button_;
    QWidget* area_;
    QPointer<HomeWorkListWid> list_;
};
