/*
 * Shows the player window's notices. Hints and the teacher-absent notice are modeless dialogs that
 * delete themselves on close. Each new one deletes the last through a QPointer, which a closed one
 * has already cleared. Room errors wait in a modal box.
 */
#include "PlayerNotices.h"

#include "AskDlg.h"

#include <QMessageBox>

PlayerNotices::PlayerNotices(QWidget* window, QObject* parent) : QObject(parent), window_(window)
{
}

PlayerNotices::~PlayerNotices()
{
    CloseAll();
}

void PlayerNotices::ShowHint(const QString& text)
{
    delete hint_;
    hint_ = Show(text);
}

void PlayerNotices::ShowTeacherAbsent()
{
    delete absence_;
    absence_ = Show(QStringLiteral("老师不在教室"));
}

void PlayerNotices::CloseTeacherAbsent()
{
    delete absence_;
}

void PlayerNotices::CloseAll()
{
    delete absence_;
    delete hint_;
}

void PlayerNotices::ShowRoomError(const QString& text)
{
    // On the stack: exec blocks in its own event loop until the student presses OK, and the box
    // goes when this returns.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("提醒"), text, QMessageBox::Ok, window_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

AskDlg* PlayerNotices::Show(const QString& text)
{
    auto* dialog = new AskDlg(window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SetHintMsg(text);
    dialog->show();
    return dialog;
}
