/*
 * Connects the chat panel's widgets to ClassroomChat. Send disables the input and its button, and
 * only Answered, called by the window after SendAnswered, enables them again. Code 0 turns the
 * input's text into a sent bubble. Received lines become bubbles through ShowReceived, and every
 * bubble goes through Append into the bounded list.
 */
#include "ClassroomChatPanel.h"

#include "BoundedChatList.h"
#include "ClassroomChat.h"
#include "KroImMessage.h"

#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>

ClassroomChatPanel::ClassroomChatPanel(ClassroomChat& chat, const KroWindowForm& form, QObject* parent)
    : QObject(parent),
      chat_(chat),
      form_(form),
      rows_(new BoundedChatList(form.chatListWidget, BoundedChatList::kMaxRows, this))
{
    form_.chatListWidget->setSpacing(6);
    connect(&chat_, &ClassroomChat::MessageShown, this, &ClassroomChatPanel::ShowReceived);
}

void ClassroomChatPanel::SetInputEnabled(bool enabled)
{
    form_.chatSendMsgEdit->setEnabled(enabled);
    form_.sendMsgBtn->setEnabled(enabled);
}

void ClassroomChatPanel::Send()
{
    SetInputEnabled(false);
    // Send returns false only for empty text; the input is enabled again at once, since no answer
    // will follow.
    if (chat_.Send(form_.chatSendMsgEdit->toPlainText()))
        return;
    SetInputEnabled(true);
}

void ClassroomChatPanel::Answered(int code)
{
    if (code == 0) {
        // The text is read again at answer time, so it is whatever the disabled input still holds.
        const QString text = form_.chatSendMsgEdit->toPlainText();
        form_.chatSendMsgEdit->clear();
        auto* bubble = new KroImMessage(form_.chatListWidget->window());
        bubble->SetSendMessage(text);
        Append(bubble);
    }
    SetInputEnabled(true);
}

void ClassroomChatPanel::ShowReceived(const QString& name, const QString& text)
{
    auto* bubble = new KroImMessage(form_.chatListWidget->window());
    bubble->SetRecvMessage(name, text);
    Append(bubble);
}

void ClassroomChatPanel::Append(QWidget* bubble)
{
    // Shown and hidden once so that the bubble has computed its size.
    bubble->show();
    bubble->hide();
    rows_->Append(bubble);
    rows_->ScrollToBottomSoon();
}
