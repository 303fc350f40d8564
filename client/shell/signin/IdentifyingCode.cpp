/*
 * Makes and paints the sign-in picture code. MakeColors and MakeCode each reseed a thread-local
 * QRandomGenerator from the current second before drawing, and paintEvent reseeds again for its
 * noise, so every random value depends only on the second in which it is drawn. The colours live
 * in a file-level table shared by every instance; the letters live in code_.
 */
#include "IdentifyingCode.h"

#include <QFont>
#include <QPainter>
#include <QRandomGenerator>
#include <QTime>

namespace {

constexpr int kLetters = 4;
constexpr int kNoisePoints = 70;
constexpr int kWidth = 76;
constexpr int kHeight = 28;

// Shared by every picture code of the process and rewritten by each new set.
Qt::GlobalColor g_colors[kLetters] = {Qt::black, Qt::black, Qt::black, Qt::black};

// The thread's generator, reseeded for each set of colours, code or noise.
QRandomGenerator& Generator()
{
    thread_local QRandomGenerator generator;
    return generator;
}

void Reseed()
{
    Generator().seed(static_cast<quint32>(QTime(0, 0).secsTo(QTime::currentTime())));
}

quint32 Draw()
{
    return Generator().generate();
}

}  // namespace

IdentifyingCode::IdentifyingCode(QWidget* parent) : QLabel(parent)
{
    MakeColors();
    MakeCode();
}

void IdentifyingCode::Refresh()
{
    MakeColors();
    MakeCode();
    repaint();
}

void IdentifyingCode::MakeColors()
{
    Reseed();
    for (Qt::GlobalColor& color : g_colors) {
        // Standard colours 2 and 4..17: never white (3), so every letter shows.
        quint32 value;
        do {
            // Example: a draw of 17 gives 17 % 16 + 2 = 3, which is white, so the loop draws
            // again.
            value = Draw() % 16 + 2;
        } while (value == Qt::white);
        color = static_cast<Qt::GlobalColor>(value);
    }
}

void IdentifyingCode::MakeCode()
{
    Reseed();
    QString code;
    for (int i = 0; i < kLetters; ++i) {
        const quint32 r1 = Draw();
        const quint32 r2 = Draw();
        // An odd r1 picks lower case; r2 % 26 = 4 then gives 'e' or 'E'.
        const char base = (r1 % 2 == 1) ? 'a' : 'A';
        code.append(QChar(base + static_cast<int>(r2 % 26)));
    }
    code_ = code;
}

void IdentifyingCode::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, kWidth, kHeight), Qt::white);
    QFont font(QStringLiteral("MicroSoft Yahei"));
    font.setPointSize(15);
    painter.setFont(font);
    for (int i = 0; i < kLetters && i < code_.size(); ++i) {
        painter.setPen(g_colors[i]);
        // Cells start 15 px apart but are 16 px wide, so neighbours overlap by 1 px; the fourth
        // cell spans x 48 to 64.
        painter.drawText(QRect(3 + 15 * i, 0, 16, 30), Qt::AlignCenter, QString(code_.at(i)));
    }
    Reseed();
    for (int j = 0; j < kNoisePoints; ++j) {
        // The 70 points cycle through the four letter colours, at positions fixed by the current
        // second, so a repaint in a later second scatters them differently.
        painter.setPen(g_colors[j % kLetters]);
        const int y = static_cast<int>(Draw() % kHeight);
        const int x = static_cast<int>(Draw() % kWidth);
        painter.drawPoint(x, y);
    }
}

void IdentifyingCode::mouseDoubleClickEvent(QMouseEvent* event)
{
    MakeCode();
    repaint();
    QLabel::mouseDoubleClickEvent(event);
}
