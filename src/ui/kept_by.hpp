#pragma once

#include <QObject>

#include <memory>
#include <utility>

namespace halvenport::ui {

// Keeps `object` alive until `owner` is destroyed: a controller lives as long as the window it serves,
// while its callbacks and posted results hold it weakly.
template <class T>
void keep_with(QObject& owner, std::shared_ptr<T> object) {
    auto* keeper = new QObject(&owner);
    QObject::connect(keeper, &QObject::destroyed, [object = std::move(object)]() mutable { object.reset(); });
}

}  // namespace halvenport::ui
