#include "PlayerHints.h"

#include "AskDlg.h"

#include "QtLogText.h"

#include <QLoggingCategory>
#include <QMessageBox>

namespace {

Q_LOGGING_CATEGORY(lcPlayerHints, "classvue.player.window")

}  // namespace

PlayerHints::PlayerHints(QWidget* window, QObject* parent) : QObject(parent), window_(window)
{
}

PlayerHints::~PlayerHints()
{
    CloseAll();
}

void PlayerHints::ShowHint(const QString& text)
{
    delete hint_;
    hint_ = Show(text);
}

void PlayerHints::ShowTeacherAbsent()
{
    delete absence_;
    absence_ = Show(QStringLiteral("老师不在教室"));
}

void PlayerHints::CloseTeacherAbsent()
{
    delete absence_;
}

void PlayerHints::CloseAll()
{
    delete absence_;
    delete hint_;
}

bool PlayerHints::ShowRoomError(const QString& text)
{
    if (roomError_) {
        // One box at a time: a storm of errors would stack a box per error, each in
        // the last one's event loop, until the stack runs out. The box shown tells
        // the newest.
        qCWarning(lcPlayerHints).noquote()
            << "audio/video room error while its box is up:" << common::EscapedForLog(text).c_str();
        roomError_->setText(text);
        return false;
    }
    // On the heap: the window, and the box with it, may go while the box waits.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("提醒"), text, QMessageBox::Ok, window_);
    box->setTextFormat(Qt::PlainText);
    roomError_ = box;
    QPointer<PlayerHints> self(this);
    box->exec();
    if (!self)
        return false;
    delete roomError_;
    return true;
}

AskDlg* PlayerHints::Show(const QString& text)
{
    auto* dialog = new AskDlg(window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SetHintMsg(text);
    dialog->show();
    return dialog;
}
