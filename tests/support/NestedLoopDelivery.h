#pragma once

// The behaviour every main-thread delivery of this system shares (the whiteboard's
// notify window and the stand-in libraries' GUI-thread queue): work queued behind a
// closure that runs a nested event loop (a modal dialog opened from a callback) is
// still delivered inside that loop, and in the order it was queued.

#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <thread>
#include <vector>

// `post` queues a closure for the main thread; it is called from another thread.
// Records a test failure when the behaviour does not hold.
inline void VerifyNestedLoopKeepsDeliveringInOrder(const std::function<void(std::function<void()>)>& post)
{
    std::vector<int> order;
    bool laterRanInside = false;
    std::thread worker([&] {
        post([&] {
            order.push_back(1);
            QEventLoop nested;
            QTimer::singleShot(5000, &nested, &QEventLoop::quit);
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &nested, [&] {
                if (order.size() >= 3)
                    nested.quit();
            });
            poll.start(5);
            nested.exec();
            laterRanInside = order.size() >= 3;
            order.push_back(4);
        });
        post([&] { order.push_back(2); });
        post([&] { order.push_back(3); });
    });
    worker.join();
    QTRY_COMPARE(order.size(), size_t(4));
    QVERIFY(laterRanInside);
    QCOMPARE(order, (std::vector<int>{1, 2, 3, 4}));
}
