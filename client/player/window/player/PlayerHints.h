#pragma once

#include <QObject>
#include <QPointer>

class AskDlg;
class QMessageBox;
class QWidget;

// The player window's notices over it: the modeless hint box (each hint replacing
// the one before), the teacher-absent notice, which stays until the teacher is
// back, and the audio/video room's errors, which wait for the student's OK.
// GUI thread only.
class PlayerHints : public QObject {
    Q_OBJECT
public:
    // window: the notices' parent.
    explicit PlayerHints(QWidget* window, QObject* parent = nullptr);
    ~PlayerHints() override;

    void ShowHint(const QString& text);
    void ShowTeacherAbsent();
    void CloseTeacherAbsent();
    // Both modeless notices go (a new lesson, the window going).
    void CloseAll();
    // An error of the audio/video room; text comes from outside and is shown as
    // plain text. Returns once the student has closed it: true. While one is shown
    // a later one only takes its place in that box, is logged and returns false at
    // once (as when the notices went meanwhile).
    bool ShowRoomError(const QString& text);

private:
    AskDlg* Show(const QString& text);

    QWidget* window_;
    QPointer<AskDlg> hint_;
    QPointer<AskDlg> absence_;
    QPointer<QMessageBox> roomError_;
};
