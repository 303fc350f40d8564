#pragma once

#include "Records.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QHideEvent;
class QListWidget;
class ReplyWid;

// The popup list of a replay's segments, one ReplyWid row per segment, numbered
// from "01". The rows call the player window (given at construction) by name
// when pressed. GUI thread only.
class ReplyListWid : public QWidget {
    Q_OBJECT
public:
    // Rows the popup builds at most: far more segments than any lesson has, few
    // enough that a list from outside cannot stall the player.
    static constexpr int kMaxSegments = 500;

    ReplyListWid(QObject* playerWindow, QWidget* parent = nullptr);

    // Replaces the rows: number i (two digits at least), duration "mm:ss" of the
    // value in seconds within the hour, the first row selected.
    // At most kMaxSegments rows, the first segments; the rest are logged and left out.
    void SetSegments(const std::vector<VideoItem>& segments);
    // Selects every row whose number equals number exactly; the others not.
    void SelectByNumber(const QString& number);

    QList<ReplyWid*> Rows() const;

signals:
    void HideSignal();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void BuildForm();
    void Clear();

    QPointer<QObject> playerWindow_;
    QListWidget* listWidget_ = nullptr;
};
