#pragma once

#include "OnlineMember.h"

#include <QVector>
#include <QWidget>

#include <string>

class OnLine;
class QListWidget;

// The popup list of the chat room's members online, one OnLine row each, the
// teacher marked with a badge. GUI thread only.
class OnlineList : public QWidget {
    Q_OBJECT
public:
    explicit OnlineList(QWidget* parent = nullptr);

    // Appends a row for one member (texts UTF-8).
    void AddMember(const std::string& account, const std::string& name, const std::string& teacherAccount);
    // Appends a row for every member whose online state is not 0, in order.
    void SetMembers(const QVector<OnlineMember>& members, const std::string& teacherAccount);
    // Deletes every row.
    void Clear();
    // Deletes the first row of account; nothing when there is none.
    void RemoveMember(const std::string& account);

    QList<OnLine*> Rows() const;

private:
    void BuildForm();

    QListWidget* onlineListWid_ = nullptr;
};
