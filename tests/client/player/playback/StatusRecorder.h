#pragma once

#include "PlayStatus.h"

#include <QObject>
#include <QVector>

// An owner for the stream player: records every status its "PlayStatus" slot gets.
class StatusRecorder : public QObject {
    Q_OBJECT
public:
    QVector<mv::info::Play> statuses;

    int count(mv::info::Play status) const { return int(statuses.count(status)); }
    void clear() { statuses.clear(); }

public slots:
    void PlayStatus(mv::info::Play play_status) { statuses.push_back(play_status); }
};
