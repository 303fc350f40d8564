#pragma once

#include <QPointer>
#include <QWidget>

// The brush-colour popup of the board tools: nine colour buttons in a row. A click
// calls the target's slot "ColorUpdate(int,int,int)" by name (automatic connection)
// with the colour's red, green and blue; the popup stays open until the user
// clicks elsewhere. Deleted when closed. GUI thread only.
class ColorPaletteWid : public QWidget {
    Q_OBJECT
public:
    explicit ColorPaletteWid(QObject* target, QWidget* parent = nullptr);

public slots:
    void on_blackBtn_clicked();
    void on_whiteBtn_clicked();
    void on_redBtn_clicked();
    void on_blueBtn_clicked();
    void on_greenBtn_clicked();
    void on_yellowBtn_clicked();
    void on_orangeBtn_clicked();
    void on_purpleBtn_clicked();
    void on_grayBtn_clicked();

private:
    void BuildForm();
    void SendColor(int red, int green, int blue);

    QPointer<QObject> target_;
};
