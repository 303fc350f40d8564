#include "DemoTour.h"

#include "Classvue.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <glog/logging.h>

namespace {

// One stop of the tour: the demo lesson, the control of its row that enters it,
// how long it plays before the picture and the picture's name.
struct Stop {
    const char* scheduleId;
    const char* control;
    int playMs;
    const char* kind;
};

const Stop kStops[] = {
    {"1002", "InToClassBtn", 9000, "live"},        {"1031", "WatchRecordBtn", 4000, "recorded"},
    {"1021", "InToClassBtn", 14000, "raisehand"},  {"1001", "WatchReplyBtn", 4000, "replay"},
    {"1023", "WatchReplyBtn", 6000, "replay-hls"},  // its replay is an HLS recording
    {"1041", "InToClassBtn", 20000, "smallclass"},  // the first class starts the board engine
};

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QWidget* TopLevel(const char* className)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->inherits(className))
            return widget;
    return nullptr;
}

// Wheel clicks over the widget named name in window, given where a student's wheel
// there ends up: the viewport of the scroll area around it. Negative: down.
void WheelOver(QWidget* window, const char* name, int clicks)
{
    QWidget* over = window->findChild<QWidget*>(QLatin1String(name));
    QAbstractScrollArea* area = nullptr;
    for (QWidget* widget = over; widget != nullptr && area == nullptr; widget = widget->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(widget);
    if (area == nullptr) {
        LOG(WARNING) << "demo tour: no scroll area around " << name;
        return;
    }
    const QPoint global = over->mapToGlobal(over->rect().center());
    const QPoint local = area->viewport()->mapFromGlobal(global);
    for (int click = 0; click < qAbs(clicks); ++click) {
        QWheelEvent wheel(local, global, QPoint(), QPoint(0, clicks > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &wheel);
    }
}

}  // namespace

DemoTour::DemoTour(const QString& folder, QObject* parent) : QObject(parent), folder_(folder), poll_(new QTimer(this))
{
    connect(poll_, &QTimer::timeout, this, &DemoTour::Poll);
    poll_->start(300);
}

void DemoTour::Poll()
{
    // The demo student belongs to two institutions: take the one ticked.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal->objectName() == QLatin1String("SwitchInstitution"))
            if (auto* confirm = modal->findChild<QPushButton*>(QStringLiteral("confirmBtn")))
                confirm->click();
        return;
    }
    Classvue* main = MainWindowInstance();
    if (running_ || !main || !main->isVisible())
        return;
    running_ = true;
    poll_->stop();
    Run();
}

void DemoTour::Run()
{
    const auto save = [this](const QString& name) {
        const QString file = QDir(folder_).filePath(name);
        const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(file);
        LOG(INFO) << "demo tour: " << (saved ? "saved " : "could not save ") << file.toStdString();
    };
    Wait(3000);  // cover pictures and the head picture arrive
    save(QStringLiteral("demo-screenshot.png"));
    // The course list after five wheel clicks down over "我的课程", and back.
    WheelOver(MainWindowInstance(), "my_courseLab", -5);
    Wait(500);
    save(QStringLiteral("demo-scrolled.png"));
    WheelOver(MainWindowInstance(), "my_courseLab", 5);

    for (const Stop& stop : kStops) {
        QWidget* row = MainWindowInstance()->LessonRow(stop.scheduleId);
        auto* button = row ? row->findChild<QPushButton*>(QLatin1String(stop.control)) : nullptr;
        if (!button || button->isHidden()) {
            LOG(WARNING) << "demo tour: lesson " << stop.scheduleId << " has no " << stop.control;
            continue;
        }
        LOG(INFO) << "demo tour: entering " << stop.kind << " lesson " << stop.scheduleId;
        button->click();
        // In the raise-hand lesson the student raises a hand once the chat room
        // lets it; the demo teacher accepts it a few seconds later.
        if (QLatin1String(stop.kind) == QLatin1String("raisehand")) {
            Wait(6000);
            if (QWidget* player = TopLevel("VideoPlayer"))
                if (auto* hand = player->findChild<QWidget*>(QStringLiteral("tinyclassBtn")))
                    if (hand->isEnabled() && hand->isVisible())
                        QMetaObject::invokeMethod(player, "on_tinyclassBtn_clicked");
            Wait(stop.playMs - 6000);
        } else {
            Wait(stop.playMs);
        }
        save(QStringLiteral("demo-%1.png").arg(QLatin1String(stop.kind)));
        if (QWidget* player = TopLevel("VideoPlayer"))
            if (auto* back = player->findChild<QPushButton*>(QStringLiteral("returnCourseBtn")))
                back->click();
        if (QWidget* classroom = MainWindowInstance()->OpenClassroomWindow())
            classroom->close();
        Wait(1500);
    }
    LOG(INFO) << "demo tour: done";
    MainWindowInstance()->close();
}
