#pragma once

#include <QObject>
#include <QString>

// The object the sign-in web page reaches through the web channel as "content".
// GUI thread only (the channel delivers page calls there).
class WebText : public QObject {
    Q_OBJECT
public:
    explicit WebText(QObject* parent = nullptr);

public slots:
    // Called by the page with its answer text; emits SendText at once.
    void receiveText(const QString& str);

signals:
    void SendText(const QString& str);
};
