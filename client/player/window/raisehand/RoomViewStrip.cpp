/*
 * Keeps one black native view per user id in a std::map, so iteration, and with it the order in
 * the layout, follows ascending id. Add refuses a duplicate, creates the view and lays every view
 * out again in the row or the column. Remove and Clear delete views directly, and the destructor
 * clears, so no view outlives the strip. Layout switches the two holders so that at most one of
 * them shows.
 */
#include "RoomViewStrip.h"

#include <QLayout>
#include <QWidget>

namespace {

constexpr int kViewWidth = 136;
constexpr int kViewHeight = 102;

}  // namespace

RoomViewStrip::RoomViewStrip(QWidget* row, QWidget* rowHolder, QWidget* column, QWidget* columnHolder)
    : row_(row),
      rowHolder_(rowHolder),
      column_(column),
      columnHolder_(columnHolder)
{
}

RoomViewStrip::~RoomViewStrip()
{
    Clear();
}

QWidget* RoomViewStrip::Add(const QString& userId, bool fullScreen, bool active)
{
    // A duplicate id returns null and leaves the existing view and the layout as they are.
    if (views_.count(userId) > 0)
        return nullptr;
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("roomView"));
    view->setFixedSize(kViewWidth, kViewHeight);
    // A native window gives the view its own window handle, which the audio/video object draws
    // into.
    view->setAttribute(Qt::WA_NativeWindow);
    view->setStyleSheet(QStringLiteral("background-color:black;"));
    views_[userId] = view;
    Layout(fullScreen, active);
    return view;
}

bool RoomViewStrip::Remove(const QString& userId)
{
    const auto found = views_.find(userId);
    if (found == views_.end())
        return false;
    delete found->second;
    views_.erase(found);
    return true;
}

void RoomViewStrip::Clear()
{
    for (auto& view : views_)
        delete view.second;
    views_.clear();
}

void RoomViewStrip::Layout(bool fullScreen, bool active)
{
    // Every call adds all views again, in map order, to the chosen layout, so they appear by
    // ascending id.
    QLayout* strip = fullScreen ? column_->layout() : row_->layout();
    for (auto& view : views_) {
        strip->addWidget(view.second);
        view.second->show();
    }
    // When not active, both holders hide; when active, only the one matching the screen mode
    // shows.
    columnHolder_->setVisible(active && fullScreen);
    rowHolder_->setVisible(active && !fullScreen);
}

QStringList RoomViewStrip::Ids() const
{
    QStringList ids;
    for (const auto& view : views_)
        ids << view.first;
    return ids;
}

QWidget* RoomViewStrip::View(const QString& userId) const
{
    const auto found = views_.find(userId);
    return found != views_.end() ? found->second : nullptr;
}
